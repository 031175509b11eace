#include "catalogue/SortFiles.h"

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

    // What one record is sorted by, its key rank worked out once rather than at every
    // comparison: a 100,000-record catalogue is compared a few million times.
    struct SortEntry
    {
        int keyRank;
        double duration;
        const MIDIFileInfo* record;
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

        return compareFileNames (a.record->fileName, b.record->fileName) < 0;
    }
} // namespace

int getKeyOrder (const juce::String& key)
{
    if (key == "---")
        return unrankedKey;

    for (const auto& note : noteRanks)
        if (key.startsWith (note.name))
            return note.rank + (key.contains ("Minor") ? 1 : 0);

    return unrankedKey;
}

int compareFileNames (const juce::String& a, const juce::String& b)
{
    return a.compareIgnoreCase (b);
}

void sortFiles (std::vector<MIDIFileInfo>& files, int sortId, bool ascending)
{
    std::vector<SortEntry> order;
    order.reserve (files.size());
    for (const auto& f : files)
        order.push_back ({ sortId == SortIds::scale ? getKeyOrder (f.key) : 0, f.duration, &f });

    if (ascending)
        std::sort (order.begin(), order.end(), [sortId] (const SortEntry& a, const SortEntry& b)
                   { return ascendingLess (a, b, sortId); });
    else
        std::sort (order.begin(), order.end(), [sortId] (const SortEntry& a, const SortEntry& b)
                   { return ascendingLess (b, a, sortId); });

    std::vector<MIDIFileInfo> sorted;
    sorted.reserve (files.size());
    for (const auto& entry : order)
        sorted.push_back (std::move (files[(size_t) (entry.record - files.data())]));
    files.swap (sorted);
}
} // namespace corvanta
