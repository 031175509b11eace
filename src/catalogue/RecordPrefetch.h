#pragma once

#include "analysis/MIDIFileInfo.h"

#include <algorithm>
#include <vector>

namespace corvanta
{
/** Which strings of a record a pass reads. */
enum RecordTexts : unsigned
{
    keyTexts = 1, // key and relativeKey
    tagTexts = 2,
    nameTexts = 4, // fileName
    pathTexts = 8 // fullPath and libraryName
};

/** A pass over a large catalogue spends most of its time waiting for each record's
    strings to arrive from memory: they lie all over the heap, and the work on one record is
    too long for the processor to reach the next record's loads ahead of time (prefetch
    hints were measured to change nothing). A short loop that reads only the first byte of
    each string of the next records lets those loads overlap, and the pass then finds them
    in the cache. Changes no result. */
inline void warmRecordTexts (const std::vector<MIDIFileInfo>& files, size_t begin, size_t end, unsigned which)
{
    const auto first = [] (const juce::String& text)
    { return (unsigned) (unsigned char) *text.getCharPointer().getAddress(); };

    unsigned sum = 0;
    for (size_t i = begin, last = std::min (end, files.size()); i < last; ++i)
    {
        const auto& record = files[i];
        if ((which & keyTexts) != 0)
            sum += first (record.key) + first (record.relativeKey);
        if ((which & nameTexts) != 0)
            sum += first (record.fileName);
        if ((which & pathTexts) != 0)
            sum += first (record.fullPath) + first (record.libraryName);
        if ((which & tagTexts) != 0)
            for (const auto& tag : record.tags)
                sum += first (tag);
    }
    // Keeps the loads: their values are never needed, only their arrival.
    asm volatile(""
                 :
                 : "r"(sum));
}

/** Records a pass warms at a time: enough loads to overlap, few enough to stay cached. */
static constexpr size_t recordsWarmedAtOnce = 32;
} // namespace corvanta
