#include "catalogue/SortFiles.h"

#include "catalogue/UnicodeCase.h"

#include <algorithm>
#include <cmath>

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

    // What one record is sorted by, its key rank and name key worked out once rather than
    // at every comparison: a 100,000-record catalogue is compared a few million times.
    struct SortEntry
    {
        int keyRank;
        double duration;
        NameSortKey name;
        size_t position;
    };

    bool ascendingLess (const SortEntry& a, const SortEntry& b, int sortId)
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

        return compareNameSortKeys (a.name, b.name) < 0;
    }
} // namespace

int getKeyOrder (const juce::String& key)
{
    if (key == MIDIFileInfo::noneText)
        return unrankedKey;

    for (const auto& note : noteRanks)
        if (key.startsWith (note.name))
            return note.rank + (key.contains ("Minor") ? 1 : 0);

    return unrankedKey;
}

int compareFileNames (const juce::String& a, const juce::String& b)
{
    return compareNameSortKeys (makeNameSortKey (a), makeNameSortKey (b));
}

void sortFiles (std::vector<MIDIFileInfo>& files, int sortId, bool ascending)
{
    std::vector<SortEntry> order;
    order.reserve (files.size());
    for (size_t i = 0; i < files.size(); ++i)
        order.push_back ({ sortId == SortIds::scale ? getKeyOrder (files[i].key) : 0, files[i].duration, makeNameSortKey (files[i].fileName), i });

    if (ascending)
        std::sort (order.begin(), order.end(), [sortId] (const SortEntry& a, const SortEntry& b)
                   { return ascendingLess (a, b, sortId); });
    else
        std::sort (order.begin(), order.end(), [sortId] (const SortEntry& a, const SortEntry& b)
                   { return ascendingLess (b, a, sortId); });

    std::vector<MIDIFileInfo> sorted;
    sorted.reserve (files.size());
    for (const auto& entry : order)
        sorted.push_back (std::move (files[entry.position]));
    files.swap (sorted);
}
} // namespace corvanta
