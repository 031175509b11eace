#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** One library folder of the sidebar. */
struct Library
{
    juce::String name;
    juce::String path;
    bool enabled = false;
    int fileCount = 0;
    bool scanning = false;
    /** A walk of it was asked for and has not ended since, or ended cut short: files of
        its folder may be missing. Stored as "walkUnfinished" while true, so that the next
        start walks it again. */
    bool walkUnfinished = false;
    /** Its walk ended: walkUnfinished goes once the cache save of this number, or a later
        one, holds the walk's records. 0 while no walk end waits for a save. */
    int walkEndedBeforeCacheSave = 0;
};
} // namespace corvanta
