#include "catalogue/FilterMenus.h"

#include "catalogue/FilterTextCuts.h"
#include "catalogue/RecordPrefetch.h"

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

    // The census works on the records' own UTF-8 bytes: hashing and comparing them
    // directly, and cutting a mode suffix without building a new string, keeps a rebuild
    // over a large catalogue short. The views stay valid while the records do.
    std::string_view bytesOf (const juce::String& text)
    {
        const char* raw = text.getCharPointer().getAddress();
        return { raw, std::strlen (raw) };
    }

    bool endsWith (std::string_view text, std::string_view ending)
    {
        return text.size() >= ending.size() && text.compare (text.size() - ending.size(), ending.size(), ending) == 0;
    }

    // Every text of a key menu pass is tested, most of them tempo tags and plain words:
    // the last letter rules out all endings but one or two before any comparison.
    bool hasKeyEndingBytes (std::string_view text)
    {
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

    std::string_view modeCutBytes (std::string_view key)
    {
        if (key.empty() || key.back() != ')')
            return key;
        const auto cut = key.find (" (Maj ");
        return cut == std::string_view::npos ? key : key.substr (0, cut);
    }

    /** A text's length and up to sixteen of its bytes, read in place. For texts of up to
        sixteen bytes it is the whole text, so two of them are equal when their heads, tails
        and lengths are; longer ones are compared byte by byte as well. */
    struct TextKey
    {
        std::uint64_t head = 0, tail = 0;
        size_t length = 0;

        explicit TextKey (std::string_view text)
            : length (text.size())
        {
            const char* p = text.data();
            if (length >= 8)
            {
                std::memcpy (&head, p, 8);
                std::memcpy (&tail, p + length - 8, 8);
            }
            else if (length >= 4)
            {
                std::uint32_t first, last;
                std::memcpy (&first, p, 4);
                std::memcpy (&last, p + length - 4, 4);
                head = first;
                tail = last;
            }
            else if (length > 0)
            {
                head = (std::uint64_t) (unsigned char) p[0] | (std::uint64_t) (unsigned char) p[length / 2] << 8
                       | (std::uint64_t) (unsigned char) p[length - 1] << 16;
            }
        }

        size_t hash() const noexcept
        {
            auto h = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ length) * 0xBF58476D1CE4E5B9ull;
            return (size_t) (h ^ (h >> 31));
        }

        bool operator== (const TextKey& other) const noexcept
        {
            return head == other.head && tail == other.tail && length == other.length;
        }
    };

    /** Distinct texts in first-seen order with how often each was counted. An open
        table: a rebuild looks texts up a million times over a large catalogue, mostly
        the same hundred or so, and a lookup reads only the text's own bytes. */
    class Census
    {
    public:
        static constexpr int none = -1;

        /** The entry of a text, made (with count 0) when it is new. */
        int entryOf (std::string_view text)
        {
            const TextKey key (text);
            auto& slot = slotFor (text, key);
            if (slot.entry != none)
                return slot.entry;

            const int entry = (int) texts.size();
            slot = { key, entry };
            views.push_back (text);
            texts.push_back (juce::String::fromUTF8 (text.data(), (int) text.size()));
            counts.push_back (0);
            if (views.size() * 2 > slots.size())
                grow(); // the slot reference is gone from here on
            return entry;
        }

        void count (int entry) { ++counts[(size_t) entry]; }

        /** The entry of a text, or none. */
        int find (std::string_view text) const
        {
            return const_cast<Census*> (this)->slotFor (text, TextKey (text)).entry;
        }

        std::vector<juce::String> texts;
        std::vector<int> counts;

    private:
        static constexpr size_t wholeKeyLength = 16;

        struct Slot
        {
            TextKey key { std::string_view() };
            int entry = none;
        };

        Slot& slotFor (std::string_view text, const TextKey& key)
        {
            const auto mask = slots.size() - 1;
            for (auto i = key.hash() & mask;; i = (i + 1) & mask)
            {
                auto& slot = slots[i];
                if (slot.entry == none)
                    return slot;
                if (slot.key == key && (key.length <= wholeKeyLength || views[(size_t) slot.entry] == text))
                    return slot;
            }
        }

        void grow()
        {
            std::vector<Slot> old (slots.size() * 2);
            old.swap (slots);
            const auto mask = slots.size() - 1;
            for (const auto& slot : old)
            {
                if (slot.entry == none)
                    continue;
                auto i = slot.key.hash() & mask;
                while (slots[i].entry != none)
                    i = (i + 1) & mask;
                slots[i] = slot;
            }
        }

        // The views point into the records' strings, alive for the whole rebuild.
        std::vector<std::string_view> views;
        std::vector<Slot> slots = std::vector<Slot> (64);
    };

    /** Copies of a string share its storage, and the file-name tags are copies of one
        table's strings: remembering which census entry a storage address gave skips
        reading and hashing the text again for every record that carries it. Addresses
        stay unique while the records are alive, which they are for a whole rebuild. */
    class EntryByAddress
    {
    public:
        template <typename EntryOfText>
        int entryOf (const juce::String& text, EntryOfText&& entryOfText)
        {
            const char* address = text.getCharPointer().getAddress();
            const auto hash = (std::uint64_t) reinterpret_cast<std::uintptr_t> (address) * 0x9E3779B97F4A7C15ull;
            auto& slot = slots[(size_t) (hash >> (64 - bits))];
            if (slot.address != address)
                slot = { address, entryOfText (bytesOf (text)) };
            return slot.entry;
        }

    private:
        struct Slot
        {
            const char* address = nullptr;
            int entry = Census::none;
        };

        static constexpr int bits = 12;
        std::vector<Slot> slots = std::vector<Slot> ((size_t) 1 << bits);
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
    return hasKeyEndingBytes (bytesOf (text));
}

FilterMenu buildKeyFilterMenu (const std::vector<MIDIFileInfo>& allFiles,
                               const juce::String& shownText,
                               const juce::String& pendingKeyFilter)
{
    MenuWriter writer (allKeysText);
    const auto current = currentText (applyKeyCut (shownText), allKeysText, pendingKeyFilter, writer.menu);

    Census relatives, keys;
    EntryByAddress relativeEntries, keyEntries, tagEntries;
    static constexpr std::string_view undetermined = MIDIFileInfo::noneText;
    const auto determined = [] (std::string_view text)
    { return ! text.empty() && text != undetermined; };

    for (size_t i = 0; i < allFiles.size(); ++i)
    {
        if (i % recordsWarmedAtOnce == 0)
            warmRecordTexts (allFiles, i, i + recordsWarmedAtOnce, keyTexts | tagTexts);
        const auto& record = allFiles[i];

        const int relative = relativeEntries.entryOf (record.relativeKey, [&] (std::string_view text)
                                                      { return determined (text) ? relatives.entryOf (text) : Census::none; });
        if (relative != Census::none)
            relatives.count (relative);

        // The record's own key after the mode cut; its key tags count only when they differ.
        const int ownKey = keyEntries.entryOf (record.key, [&] (std::string_view text)
                                               { return determined (text) ? keys.entryOf (modeCutBytes (text)) : Census::none; });
        if (ownKey != Census::none)
            keys.count (ownKey);

        for (const auto& tag : record.tags)
        {
            const int keyTag = tagEntries.entryOf (tag, [&] (std::string_view text)
                                                   { return hasKeyEndingBytes (text) ? keys.entryOf (text) : Census::none; });
            if (keyTag != Census::none && keyTag != ownKey)
                keys.count (keyTag);
        }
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
    EntryByAddress entries;
    for (size_t i = 0; i < allFiles.size(); ++i)
    {
        if (i % recordsWarmedAtOnce == 0)
            warmRecordTexts (allFiles, i, i + recordsWarmedAtOnce, tagTexts);
        for (const auto& tag : allFiles[i].tags)
            census.count (entries.entryOf (tag, [&census] (std::string_view text)
                                           { return census.entryOf (text); }));
    }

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
            const int index = census.find (bytesOf (keyword));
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
