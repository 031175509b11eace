#pragma once

#include <juce_core/juce_core.h>

namespace corvanta::test
{
/** Records, in order, which files of a folder are completed: renamed into place (how the
    stores are saved) or closed after writing. Linux inotify; names only. */
class StoreWriteWatch
{
public:
    explicit StoreWriteWatch (const juce::File& folder);
    ~StoreWriteWatch();

    bool isWatching() const noexcept { return watch >= 0; }

    /** The names completed since the last call, oldest first; hidden temporary files left out. */
    juce::StringArray takeCompletedNames();

private:
    int fd = -1;
    int watch = -1;

    JUCE_DECLARE_NON_COPYABLE (StoreWriteWatch)
};
} // namespace corvanta::test
