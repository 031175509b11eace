#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** The folder that revealing target shows: target itself when it is a folder, else the folder
    that holds it; a nonexistent File when neither exists. */
juce::File folderToReveal (const juce::File& target);

/** Opens the folder of target (or target, when it is a folder) in the desktop's file manager,
    the "Reveal in Finder" of the menus. xdg-open is started directly with the path as its one
    argument, never through a shell, so no file name can run a command.
    Returns false, and starts nothing, when there is no folder to show or no xdg-open on PATH;
    true once xdg-open has been started (it reports its own failures). Message thread only.
    @code
    revealInFileManager (juce::File (record.fullPath));
    @endcode
*/
bool revealInFileManager (const juce::File& target);
} // namespace corvanta
