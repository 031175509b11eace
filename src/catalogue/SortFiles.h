#pragma once

#include "analysis/MIDIFileInfo.h"

#include <vector>

namespace corvanta
{
/** Item ids of the sort box. */
struct SortIds
{
    static constexpr int scale = 1;
    static constexpr int duration = 2;
    static constexpr int name = 3;
};

/** Rank of a key name for the scale order: twice the root's pitch class (C = 0, flats
    rank with their letter), plus 1 for a minor key; 9999 for "---", an empty key or a
    key that starts with no upper-case note name. */
int getKeyOrder (const juce::String& key);

/** Name order, ignoring case in every script: the order of makeNameSortKey (so
    "Loop-2" < "LoopA" < "Loop_2", and "École" sorts among the E names). Returns <0, 0 or
    >0. Sorting many names should build each name's key once instead. */
int compareFileNames (const juce::String& a, const juce::String& b);

/** Reorders the records in place: sortId 1 by key rank, 2 by duration (both then by
    name), anything else by name; ascending false gives the exact reverse. The sort is
    not stable. */
void sortFiles (std::vector<MIDIFileInfo>& files, int sortId, bool ascending);
} // namespace corvanta
