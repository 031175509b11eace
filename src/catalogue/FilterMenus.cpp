#include "catalogue/FilterMenus.h"

#include "catalogue/FilterTextCuts.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_map>

namespace corvanta
{
namespace
{
    static constexpr int allItemId = 1;
    static constexpr int noPitchClass = 999;

    // Above this many entries the quadratic exchange sort would stall the message
    // thread (a hostile cache can hold any number of distinct keys); a stable sort by
    // the same rank takes over, which differs only in how equal ranks are arranged.
    static constexpr size_t exchangeSortLimit = 4096;

    struct TagCategory
    {
        juce::String name;
        juce::StringArray keywords;
    };

    const std::vector<TagCategory>& tagCategories()
    {
        static const std::vector<TagCategory> table {
            { "Drums & Percussion", { "Drums", "Kick", "Snare", "Hi-Hat", "Open Hat", "Closed Hat", "Clap", "Crash", "Ride", "Cymbal", "Tom", "Rim", "Rimshot", "Shaker", "Tambourine", "Percussion" } },
            { "Keys & Melodic", { "Piano", "Keys", "E-Piano", "Rhodes", "Wurlitzer", "Organ", "Bell", "Chimes", "Mallet", "Vibes" } },
            { "Synths", { "Synth", "Synth Loop", "Pad", "Lead", "Arp", "Pluck", "Stab", "Atmos" } },
            { "Bass", { "Bass", "Bassline", "Bass Loop", "Sub", "Reese" } },
            { "Strings & Guitar", { "Strings", "Violin", "Viola", "Cello", "Guitar", "Harp" } },
            { "Winds & Vocals", { "Flute", "Brass", "Horns", "Trumpet", "Trombone", "Sax", "Saxophone", "Clarinet", "Oboe", "Bassoon", "Choir", "Vocal" } },
            { "FX & Risers", { "FX", "SFX", "Riser", "Sweep", "Impact", "Hit", "Uplift" } },
            { "Content Type", { "Melody", "Chords", "Progression", "Riff", "Groove", "Hook", "Loop" } },
            { "Structure", { "Intro", "Outro", "Verse", "Chorus", "Bridge", "Break", "Breakdown", "Drop", "Build", "Fill", "Roll" } },
            { "Forms", { "Suite", "Sonata", "Prelude", "Etude", "Allegro", "Andante", "Menuet", "Gigue", "Sarabande", "Courante", "Partita", "Fugue", "Fantasia", "Fantaisie", "Concerto", "Caprice", "Valse", "Vals", "Variation" } },
            { "Genre", { "Trance", "Psy", "Psytrance", "House", "Deep House", "Melodic Deep House", "Techno", "Dubstep", "DnB", "EDM", "Electronica", "Ambient", "Chillout", "Lo-Fi", "Trap", "Hip Hop", "Rock", "Pop", "Jazz", "Classical", "Flamenco", "Ballad", "Acid", "Melodic", "Riddim", "Future", "Tropical", "Dance", "Soulful" } },
        };
        return table;
    }

    /** Distinct texts in first-seen order with how often each was counted. */
    class Census
    {
    public:
        void add (const juce::String& text)
        {
            const auto [it, isNew] = positions.try_emplace (text, texts.size());
            if (isNew)
            {
                texts.push_back (text);
                counts.push_back (1);
            }
            else
            {
                ++counts[it->second];
            }
        }

        /** Position in first-seen order, or -1. */
        int find (const juce::String& text) const
        {
            const auto it = positions.find (text);
            return it == positions.end() ? -1 : (int) it->second;
        }

        std::unordered_map<juce::String, size_t> positions;
        std::vector<juce::String> texts;
        std::vector<int> counts;
    };

    /** An entry to order: its rank pair and its position in the census. */
    struct Ranked
    {
        int major = 0, minor = 0;
        size_t index = 0;

        bool operator<(const Ranked& other) const
        {
            return major < other.major || (major == other.major && minor < other.minor);
        }
    };

    // For each i, swap in every later entry that ranks strictly before the one at i.
    void exchangeSort (std::vector<Ranked>& entries)
    {
        if (entries.size() > exchangeSortLimit)
        {
            std::stable_sort (entries.begin(), entries.end());
            return;
        }

        for (size_t i = 0; i + 1 < entries.size(); ++i)
            for (size_t j = i + 1; j < entries.size(); ++j)
                if (entries[j] < entries[i])
                    std::swap (entries[i], entries[j]);
    }

    int keyQuality (const juce::String& text)
    {
        if (text.contains ("Major"))
            return 0;
        return text.contains ("Minor") ? 1 : 2;
    }

    // The leading whole number as the C library reads it; clamped rather than left
    // undefined when it overflows.
    int tempoNumber (const juce::String& tag)
    {
        const auto head = tag.upToFirstOccurrenceOf (" ", false, false).toStdString();
        const long long value = std::strtoll (head.c_str(), nullptr, 10);
        return (int) std::clamp (value, (long long) INT_MIN, (long long) INT_MAX);
    }

    class MenuWriter
    {
    public:
        explicit MenuWriter (const char* allText)
        {
            menu.entries.push_back ({ FilterMenuEntry::Kind::item, allItemId, allText });
        }

        int addItem (const juce::String& name, int count)
        {
            const int id = nextId++;
            menu.entries.push_back ({ FilterMenuEntry::Kind::item, id, withCountSuffix (name, count) });
            return id;
        }

        void addSeparator() { menu.entries.push_back ({ FilterMenuEntry::Kind::separator, 0, {} }); }

        void addHeading (const juce::String& heading)
        {
            addSeparator();
            menu.entries.push_back ({ FilterMenuEntry::Kind::heading, 0, heading });
        }

        FilterMenu menu;

    private:
        int nextId = allItemId + 1;
    };

    std::vector<Ranked> rankedKeyEntries (const Census& census, bool withQuality)
    {
        std::vector<Ranked> ranked;
        ranked.reserve (census.texts.size());
        for (size_t i = 0; i < census.texts.size(); ++i)
            ranked.push_back ({ rootPitchClass (census.texts[i], true), withQuality ? keyQuality (census.texts[i]) : 0, i });
        exchangeSort (ranked);
        return ranked;
    }

    // A pending text restored from the stores stands in for an empty or "All" box.
    juce::String currentText (const juce::String& shownBare, const char* allText, const juce::String& pending, FilterMenu& menu)
    {
        if ((shownBare.isEmpty() || shownBare == allText) && pending.isNotEmpty())
        {
            menu.pendingConsumed = true;
            return pending;
        }
        return shownBare;
    }
} // namespace

int rootPitchClass (const juce::String& text, bool withSlashStep)
{
    auto name = text.upToFirstOccurrenceOf (" ", false, false);
    if (withSlashStep)
        name = name.upToFirstOccurrenceOf ("/", false, false);
    if (name.isEmpty())
        return noPitchClass;

    auto p = name.getCharPointer();
    int pitch = 0;
    switch (p.getAndAdvance())
    {
        case 'C':
        case 'c':
            pitch = 0;
            break;
        case 'D':
        case 'd':
            pitch = 2;
            break;
        case 'E':
        case 'e':
            pitch = 4;
            break;
        case 'F':
        case 'f':
            pitch = 5;
            break;
        case 'G':
        case 'g':
            pitch = 7;
            break;
        case 'A':
        case 'a':
            pitch = 9;
            break;
        case 'B':
        case 'b':
            pitch = 11;
            break;
        default:
            return noPitchClass;
    }

    const auto accidental = *p;
    if (accidental == '#')
        ++pitch;
    else if (accidental == 'b' || accidental == 'B')
        --pitch;

    return pitch < 0 ? pitch + 12 : pitch;
}

bool hasKeyEnding (const juce::String& text)
{
    static constexpr const char* endings[] = { " Major", " Minor", " Dim", " Sus", " Dominant" };
    for (auto* ending : endings)
        if (text.endsWith (ending))
            return true;
    return false;
}

FilterMenu buildKeyFilterMenu (const std::vector<MIDIFileInfo>& allFiles,
                               const juce::String& shownText,
                               const juce::String& pendingKeyFilter)
{
    MenuWriter writer (allKeysText);
    const auto current = currentText (applyKeyCut (shownText), allKeysText, pendingKeyFilter, writer.menu);

    Census relatives, keys;
    for (const auto& record : allFiles)
    {
        if (record.relativeKey.isNotEmpty() && record.relativeKey != "---")
            relatives.add (record.relativeKey);

        const auto ownKey = applyModeCut (record.key);
        if (record.key.isNotEmpty() && record.key != "---")
            keys.add (ownKey);

        for (const auto& tag : record.tags)
            if (hasKeyEnding (tag) && tag != ownKey)
                keys.add (tag);
    }

    int selectedId = allItemId;
    const bool wantsSelection = current.isNotEmpty() && current != allKeysText;
    for (const auto* census : { &relatives, &keys })
    {
        if (census->texts.empty())
            continue;

        writer.addSeparator();
        for (const auto& entry : rankedKeyEntries (*census, census == &keys))
        {
            const auto& name = census->texts[entry.index];
            const int id = writer.addItem (name, census->counts[entry.index]);
            // An item's key cut is its bare name, so comparing the name is the same test.
            if (wantsSelection && selectedId == allItemId && name == current)
                selectedId = id;
        }
    }

    writer.menu.selectedId = selectedId;
    return std::move (writer.menu);
}

FilterMenu buildTagFilterMenu (const std::vector<MIDIFileInfo>& allFiles,
                               const juce::String& shownText,
                               const juce::String& pendingTagFilter)
{
    Census census;
    for (const auto& record : allFiles)
        for (const auto& tag : record.tags)
            census.add (tag);

    const auto distinct = census.texts.size();
    std::vector<Ranked> tempos, keyTags;
    std::vector<bool> sectionedLater (distinct, false), placed (distinct, false);
    for (size_t i = 0; i < distinct; ++i)
    {
        const auto& tag = census.texts[i];
        if (tag.endsWith (" BPM"))
        {
            tempos.push_back ({ tempoNumber (tag), 0, i });
            sectionedLater[i] = true;
        }
        else if (hasKeyEnding (tag))
        {
            keyTags.push_back ({ rootPitchClass (tag, false), tag.contains ("Major") ? 0 : 1, i });
            sectionedLater[i] = true;
        }
    }
    exchangeSort (tempos);
    exchangeSort (keyTags);

    MenuWriter writer (allTagsText);
    const auto current = currentText (applyTagCut (shownText), allTagsText, pendingTagFilter, writer.menu);
    int chosenId = allItemId;

    const auto addTag = [&] (size_t index)
    {
        const auto& tag = census.texts[index];
        const int id = writer.addItem (tag, census.counts[index]);
        if (tag == current)
            chosenId = id;
        placed[index] = true;
    };

    for (const auto& category : tagCategories())
    {
        bool headed = false;
        for (const auto& keyword : category.keywords)
        {
            const int index = census.find (keyword);
            if (index < 0 || placed[(size_t) index])
                continue;
            if (! headed)
                writer.addHeading (category.name);
            headed = true;
            addTag ((size_t) index);
        }
    }

    bool headed = false;
    for (size_t i = 0; i < distinct; ++i)
    {
        if (placed[i] || sectionedLater[i])
            continue;
        if (! headed)
            writer.addHeading ("Uncategorized");
        headed = true;
        addTag (i);
    }

    for (const auto& [heading, list] : { std::pair { "Keys", &keyTags }, std::pair { "BPM", &tempos } })
    {
        if (list->empty())
            continue;
        writer.addHeading (heading);
        for (const auto& entry : *list)
            addTag (entry.index);
    }

    writer.menu.selectedId = chosenId;
    return std::move (writer.menu);
}
} // namespace corvanta
