#pragma once

#include "catalogue/MIDIFileInfo.h"

#include <vector>

namespace corvanta
{
/** A pass over a large catalogue spends most of its time waiting for each record's
    strings to arrive from memory, one after the other. Asking for the strings of a record
    a few places ahead lets those loads overlap. Only a hint: it changes no result. */
inline void prefetchRecordTexts (const std::vector<MIDIFileInfo>& files, size_t index)
{
    static constexpr size_t distance = 8;
    if (index + distance >= files.size())
        return;

    const auto& ahead = files[index + distance];
    for (const auto* text : { &ahead.fileName, &ahead.fullPath, &ahead.key, &ahead.relativeKey, &ahead.libraryName })
        __builtin_prefetch (text->getCharPointer().getAddress());
    __builtin_prefetch (ahead.tags.begin());

    // The tag array itself has arrived by now for a record nearer at hand.
    const auto& near = files[index + distance / 2];
    for (const auto& tag : near.tags)
        __builtin_prefetch (tag.getCharPointer().getAddress());
}
} // namespace corvanta
