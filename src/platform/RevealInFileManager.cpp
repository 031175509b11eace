#include "platform/RevealInFileManager.h"

#include "platform/DesktopOpener.h"

namespace corvanta
{
juce::File folderToReveal (const juce::File& target)
{
    if (target == juce::File())
        return {};
    if (target.isDirectory())
        return target;
    if (const auto parent = target.getParentDirectory(); parent.isDirectory())
        return parent;
    return {};
}

bool revealInFileManager (const juce::File& target)
{
    const auto folder = folderToReveal (target);
    if (folder == juce::File())
        return false;

    // The full path always starts with '/', so xdg-open can never take it for an option.
    return openWithDesktop (folder.getFullPathName());
}
} // namespace corvanta
