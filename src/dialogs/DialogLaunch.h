#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace corvanta
{
/** How the program's dialogs open: dark background (0xff2a2a2a), content owned by the dialog,
    centred with no component to centre around, Escape closes, not resizable, no corner
    resizer. The launch is asynchronous and modal; the dialog deletes itself and its content
    when it closes.

    The window fits its content, or, when windowSize is given, takes that size (title bar and
    border included) and is centred on the screen before it first shows. A dialog whose title
    bar JUCE draws tells the window manager its size is fixed (FixedWindowSize); with the
    native title bar the window manager already offers no resize.

    Returns the dialog, or nullptr (nothing launched, content deleted) when there is no screen
    to show it on.
    @code
    launchDialog ("Audio/MIDI Settings", std::move (panel), true);
    @endcode
*/
juce::DialogWindow* launchDialog (const juce::String& title, std::unique_ptr<juce::Component> content, bool useNativeTitleBar, std::optional<juce::Point<int>> windowSize = {});

static constexpr juce::uint32 dialogBackgroundColour = 0xff2a2a2a;
} // namespace corvanta
