#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** Deletes the two cache locations of the application data folder: the folder "cache" with
    everything in it and the file "analysis_cache.json", each when present. Nothing else is
    touched: not the stores (such as "filecache.json"), and no symbolic link is followed, so a
    link named "cache" goes but what it points to stays. A missing dataFolder is not created.
    Failures are ignored.
*/
void clearCache (const juce::File& dataFolder);
} // namespace corvanta
