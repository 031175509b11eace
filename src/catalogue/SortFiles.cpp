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

    bool ascendingLess (const MIDIFileInfo& a, const MIDIFileInfo& b, int sortId)
    {
        if (sortId == SortIds::scale)
        {
            const int ra = getKeyOrder (a.key), rb = getKeyOrder (b.key);
            if (ra != rb)
                return ra < rb;
        }
        else if (sortId == SortIds::duration)
        {
            if (durationLess (a.duration, b.duration))
                return true;
            if (durationLess (b.duration, a.duration))
                return false;
        }

        return compareFileNames (a.fileName, b.fileName) < 0;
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
    if (ascending)
        std::sort (files.begin(), files.end(), [sortId] (const MIDIFileInfo& a, const MIDIFileInfo& b)
                   { return ascendingLess (a, b, sortId); });
    else
        std::sort (files.begin(), files.end(), [sortId] (const MIDIFileInfo& a, const MIDIFileInfo& b)
                   { return ascendingLess (b, a, sortId); });
}
} // namespace corvanta
