#include "catalogue/SortFiles.h"

#include "catalogue/ParallelFor.h"
#include "catalogue/UnicodeCase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvanta
{
namespace
{
    static constexpr int unrankedKey = 9999;

    // Sharps are tried before their natural so "C#" is not taken for "C".
    struct NoteRank
    {
        const char* name;
        int rank;
    };

    static constexpr NoteRank noteRanks[] = {
        { "C#", 2 },
        { "C", 0 },
        { "D#", 6 },
        { "D", 4 },
        { "E", 8 },
        { "F#", 12 },
        { "F", 10 },
        { "G#", 16 },
        { "G", 14 },
        { "A#", 20 },
        { "A", 18 },
        { "B", 22 }
    };

    // NaN would break the sort's ordering and let std::sort run off the range; it ranks
    // before every number instead.
    bool durationLess (double a, double b)
    {
        if (std::isnan (a))
            return ! std::isnan (b);
        if (std::isnan (b))
            return false;
        return a < b;
    }

    // What one record is sorted by, worked out once rather than at every comparison: a
    // 100,000-record catalogue is compared a few million times. The entries stay small, so
    // the sort moves little, and most name comparisons end in the first sixteen bytes of the
    // name keys, held here in two order-keeping integers.
    struct SortEntry
    {
        int keyRank;
        double duration;
        std::uint64_t nameHead, nameNext;
        size_t position;
    };

    std::uint64_t bytesAsNumber (const std::string& key, size_t from) noexcept
    {
        std::uint64_t number = 0;
        for (size_t i = from; i < from + 8; ++i)
            number = number << 8 | (i < key.size() ? (unsigned char) key[i] : 0u);
        return number;
    }

    struct SortOrder
    {
        int sortId;
        const std::vector<NameSortKey>& names;

        bool ascendingLess (const SortEntry& a, const SortEntry& b) const
        {
            if (sortId == SortIds::scale)
            {
                if (a.keyRank != b.keyRank)
                    return a.keyRank < b.keyRank;
            }
            else if (sortId == SortIds::duration)
            {
                if (durationLess (a.duration, b.duration))
                    return true;
                if (durationLess (b.duration, a.duration))
                    return false;
            }

            // Their order is that of the keys' first sixteen bytes (a key that ends sooner
            // pads with zero bytes, which no key holds).
            if (a.nameHead != b.nameHead)
                return a.nameHead < b.nameHead;
            if (a.nameNext != b.nameNext)
                return a.nameNext < b.nameNext;
            return compareNameSortKeys (names[a.position], names[b.position]) < 0;
        }
    };

    /** The name keys of every record, made on every core: most of a sort's time. */
    std::vector<NameSortKey> nameKeysOf (const std::vector<MIDIFileInfo>& files)
    {
        std::vector<NameSortKey> keys (files.size());
        forEachIndexInParallel (
            files.size(), [&] (size_t i)
            { keys[i] = makeNameSortKey (files[i].fileName); },
            4096);
        return keys;
    }
} // namespace

int getKeyOrder (const juce::String& key)
{
    // The table's test on the key's bytes: every sort ranks each record once, and the
    // note names are ASCII.
    const char* text = key.toRawUTF8();
    if (std::strcmp (text, MIDIFileInfo::noneText) == 0)
        return unrankedKey;

    for (const auto& note : noteRanks)
        if (std::strncmp (text, note.name, std::strlen (note.name)) == 0)
            return note.rank + (std::strstr (text, "Minor") != nullptr ? 1 : 0);

    return unrankedKey;
}

int compareFileNames (const juce::String& a, const juce::String& b)
{
    return compareNameSortKeys (makeNameSortKey (a), makeNameSortKey (b));
}

void sortFiles (std::vector<MIDIFileInfo>& files, int sortId, bool ascending)
{
    const auto names = nameKeysOf (files);
    std::vector<SortEntry> order;
    order.reserve (files.size());
    for (size_t i = 0; i < files.size(); ++i)
        order.push_back ({ sortId == SortIds::scale ? getKeyOrder (files[i].key) : 0, files[i].duration, bytesAsNumber (names[i].primary, 0), bytesAsNumber (names[i].primary, 8), i });

    const SortOrder rule { sortId, names };
    if (ascending)
        std::sort (order.begin(), order.end(), [&rule] (const SortEntry& a, const SortEntry& b)
                   { return rule.ascendingLess (a, b); });
    else
        std::sort (order.begin(), order.end(), [&rule] (const SortEntry& a, const SortEntry& b)
                   { return rule.ascendingLess (b, a); });

    std::vector<MIDIFileInfo> sorted;
    sorted.reserve (files.size());
    for (const auto& entry : order)
        sorted.push_back (std::move (files[entry.position]));
    files.swap (sorted);
}
} // namespace corvanta
