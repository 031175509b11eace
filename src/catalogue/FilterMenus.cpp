/*
 * Writes the key and tag filter menus from their censuses and holds the byte-level text tests the
 * censuses use. MenuWriter appends the entries, numbering items from 2 upward in the order they
 * are added, after the "All" item at 1. Each menu then selects the item whose bare name equals the
 * box's current text, or the pending restored text standing in for it. Key entries are ordered by
 * root pitch class, with keys also ordered by quality. Tags go first under the keyword categories,
 * then "Uncategorized" in first-seen order, then sorted key tags and tempo tags.
 */
#include "catalogue/FilterMenus.h"

#include "catalogue/FilterMenuCensus.h"
#include "catalogue/FilterTextCuts.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace corvanta
{
namespace
{
    // The id of the "All" item, which a menu selects when no other item matches.
    static constexpr int allItemId = 1;
    // Larger than every real pitch class, so an entry that starts with no note letter sorts last.
    static constexpr int noPitchClass = 999;

    // Above this many entries the quadratic exchange sort would stall the message
    // thread (a hostile cache can hold any number of distinct keys); a stable sort by
    // the same rank takes over, which differs only in how equal ranks are arranged.
    static constexpr size_t exchangeSortLimit = 4096;

    // A heading and the tag texts listed under it, in menu order.
    struct TagCategory
    {
        juce::String name;
        juce::StringArray keywords;
    };

    const std::vector<TagCategory>& tagCategories()
    {
        // The table is built once, on the first call. A keyword already placed under an earlier
        // category is skipped later through the placed check.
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

    bool endsWith (std::string_view text, std::string_view ending)
    {
        return text.size() >= ending.size() && text.compare (text.size() - ending.size(), ending.size(), ending) == 0;
    }

    /** An entry to order: its rank pair and its position in the census. */
    struct Ranked
    {
        int major = 0, minor = 0;
        size_t index = 0;

        // Only major and minor are compared, so entries with equal ranks compare equal whatever
        // their index.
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

        // Equal ranks do not keep their order. For example, [A(1), B(1), C(0)] becomes [C, B, A],
        // because C swaps with A at i = 0 and B is never moved.
        for (size_t i = 0; i + 1 < entries.size(); ++i)
            for (size_t j = i + 1; j < entries.size(); ++j)
                if (entries[j] < entries[i])
                    std::swap (entries[i], entries[j]);
    }

    // "Major" is tested first, so a text holding both words ranks 0. A text holding neither ranks
    // 2, after the minors.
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
        // Only the part before the first blank is parsed, so "120 BPM" gives 120. A head with no
        // leading number gives 0.
        const auto head = tag.upToFirstOccurrenceOf (" ", false, false).toStdString();
        const long long value = std::strtoll (head.c_str(), nullptr, 10);
        return (int) std::clamp (value, (long long) INT_MIN, (long long) INT_MAX);
    }

    class MenuWriter
    {
    public:
        explicit MenuWriter (const char* allText)
        {
            // The "All" item always comes first, with id 1.
            menu.entries.push_back ({ FilterMenuEntry::Kind::item, allItemId, allText });
        }

        int addItem (const juce::String& name, int count)
        {
            // Ids follow the order of the calls: 2, 3 and so on.
            const int id = nextId++;
            menu.entries.push_back ({ FilterMenuEntry::Kind::item, id, withCountSuffix (name, count) });
            return id;
        }

        void addSeparator() { menu.entries.push_back ({ FilterMenuEntry::Kind::separator, 0, {} }); }

        void addHeading (const juce::String& heading)
        {
            // Every heading is preceded by a separator.
            addSeparator();
            menu.entries.push_back ({ FilterMenuEntry::Kind::heading, 0, heading });
        }

        FilterMenu menu;

    private:
        int nextId = allItemId + 1;
    };

    std::vector<Ranked> rankedKeyEntries (const TextCensus& census, const std::vector<size_t>& order, bool withQuality)
    {
        std::vector<Ranked> ranked;
        ranked.reserve (order.size());
        for (const auto i : order)
            ranked.push_back ({ rootPitchClass (census.texts[i], true), withQuality ? keyQuality (census.texts[i]) : 0, i });
        exchangeSort (ranked);
        return ranked;
    }

    // A pending text restored from the stores stands in for an empty or "All" box.
    juce::String currentText (const juce::String& shownBare, const char* allText, const juce::String& pending, FilterMenu& menu)
    {
        if ((shownBare.isEmpty() || shownBare == allText) && pending.isNotEmpty())
        {
            // Setting pendingConsumed tells the caller the pending text was taken up.
            menu.pendingConsumed = true;
            return pending;
        }
        return shownBare;
    }
} // namespace

int rootPitchClass (const juce::String& text, bool withSlashStep)
{
    // Only the first word counts, and with withSlashStep only its part before "/".
    auto name = text.upToFirstOccurrenceOf (" ", false, false);
    if (withSlashStep)
        name = name.upToFirstOccurrenceOf ("/", false, false);
    if (name.isEmpty())
        return noPitchClass;

    auto p = name.getCharPointer();
    int pitch = 0;
    // The first character gives the natural note's pitch class. Any other character means there is
    // no pitch class.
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

    // One accidental after the letter shifts the pitch by one. For a one-letter name this reads
    // the terminator, which matches neither accidental. A lowercase "b" serves as both letter and
    // accidental, so "bb" gives 10.
    const auto accidental = *p;
    if (accidental == '#')
        ++pitch;
    else if (accidental == 'b' || accidental == 'B')
        --pitch;

    // A flat below C wraps around: "Cb" gives -1 and so 11, while "B#" stays 12.
    return pitch < 0 ? pitch + 12 : pitch;
}

// The menus work on the records' own UTF-8 bytes: cutting a mode suffix or testing an
// ending without building a new string keeps a pass over a large catalogue short.
std::string_view modeCutBytes (std::string_view key)
{
    // Only a key ending in ")" can carry the suffix. The result views key's own bytes, so it is
    // valid only as long as they are.
    if (key.empty() || key.back() != ')')
        return key;
    const auto cut = key.find (" (Maj ");
    return cut == std::string_view::npos ? key : key.substr (0, cut);
}

// Every text of a key menu pass is tested, most of them tempo tags and plain words: the
// last letter rules out all endings but one or two before any comparison.
bool hasKeyEndingBytes (std::string_view text)
{
    // An empty text has no last letter to switch on.
    if (text.empty())
        return false;
    switch (text.back())
    {
        case 'r':
            return endsWith (text, " Major") || endsWith (text, " Minor");
        case 'm':
            return endsWith (text, " Dim");
        case 's':
            return endsWith (text, " Sus");
        case 't':
            return endsWith (text, " Dominant");
        default:
            return false;
    }
}

bool hasKeyEnding (const juce::String& text)
{
    // bytesOf gives the string's UTF-8 bytes.
    return hasKeyEndingBytes (bytesOf (text));
}

FilterMenu buildKeyFilterMenu (const std::vector<MIDIFileInfo>& allFiles,
                               const juce::String& shownText,
                               const juce::String& pendingKeyFilter)
{
    // A fresh census with no log counts every record once.
    KeyMenuCensus census;
    census.update (allFiles, nullptr);
    return census.menu (shownText, pendingKeyFilter);
}

FilterMenu buildTagFilterMenu (const std::vector<MIDIFileInfo>& allFiles,
                               const juce::String& shownText,
                               const juce::String& pendingTagFilter)
{
    TagMenuCensus census;
    census.update (allFiles, nullptr);
    return census.menu (shownText, pendingTagFilter);
}

FilterMenu writeKeyFilterMenu (const TextCensus& relatives,
                               const std::vector<size_t>& relativeOrder,
                               const TextCensus& keys,
                               const std::vector<size_t>& keyOrder,
                               const juce::String& shownText,
                               const juce::String& pendingKeyFilter)
{
    MenuWriter writer (allKeysText);
    // The shown text loses its count suffix before comparison, and a pending text may stand in for
    // it.
    const auto current = currentText (applyKeyCut (shownText), allKeysText, pendingKeyFilter, writer.menu);

    // The first item matching the current text wins, so a name found in both sections selects its
    // relative-key item.
    int selectedId = allItemId;
    const bool wantsSelection = current.isNotEmpty() && current != allKeysText;
    // Relative keys come first, then keys. An empty section gets no separator.
    for (const auto& [census, order] : { std::pair { &relatives, &relativeOrder }, std::pair { &keys, &keyOrder } })
    {
        if (order->empty())
            continue;

        writer.addSeparator();
        // The comparison census == &keys turns on the quality rank for the keys section only.
        for (const auto& entry : rankedKeyEntries (*census, *order, census == &keys))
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

FilterMenu writeTagFilterMenu (const TextCensus& census,
                               const std::vector<size_t>& order,
                               const juce::String& shownText,
                               const juce::String& pendingTagFilter)
{
    // placed and sectionedLater are indexed by census entry, so they are sized to every distinct
    // text, whether counted or not.
    const auto distinct = census.size();
    std::vector<Ranked> tempos, keyTags;
    std::vector<bool> sectionedLater (distinct, false), placed (distinct, false);
    for (const auto i : order)
    {
        const auto& tag = census.texts[i];
        // The tempo test runs before the key-ending test, so a tag ending in " BPM" is never
        // treated as a key tag.
        if (tag.endsWith (" BPM"))
        {
            tempos.push_back ({ tempoNumber (tag), 0, i });
            sectionedLater[i] = true;
        }
        else if (hasKeyEnding (tag))
        {
            // Key tags rank by root without the slash step, with majors first and every other
            // quality after.
            keyTags.push_back ({ rootPitchClass (tag, false), tag.contains ("Major") ? 0 : 1, i });
            sectionedLater[i] = true;
        }
    }
    exchangeSort (tempos);
    exchangeSort (keyTags);

    MenuWriter writer (allTagsText);
    const auto current = currentText (applyTagCut (shownText), allTagsText, pendingTagFilter, writer.menu);
    int chosenId = allItemId;

    // Adds the tag's item and marks it placed. chosenId is set when the tag's text equals the bare
    // current text.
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
            // A keyword missing from the census, no longer counted, or already placed is skipped.
            // The category heading appears only before the first tag placed under it.
            const int index = census.find (bytesOf (keyword));
            if (index < 0 || census.counts[(size_t) index] <= 0 || placed[(size_t) index])
                continue;
            if (! headed)
                writer.addHeading (category.name);
            headed = true;
            addTag ((size_t) index);
        }
    }

    bool headed = false;
    // Tags that are not placed and are neither tempo tags nor key tags go under "Uncategorized",
    // in first-seen order.
    for (const auto i : order)
    {
        if (placed[i] || sectionedLater[i])
            continue;
        if (! headed)
            writer.addHeading ("Uncategorized");
        headed = true;
        addTag (i);
    }

    // Key tags come before tempo tags, each list in its sorted order, with a heading only when the
    // list is non-empty.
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
