#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
/** Tells the window manager that a window's size is fixed: its size hints get a minimum and
    a maximum equal to its current size, so no resize (Alt+drag included) or maximise is
    offered.

    JUCE 7 writes such hints for a window that is not resizable and at once replaces them with
    hints that carry only the position and size, on every move. A window with the native title
    bar is still held by the window manager's list of allowed functions; one whose title bar
    JUCE draws is not. Watches one window, writes the hints again after every move or resize,
    and deletes itself with the window. Does nothing without an X display.
*/
class FixedWindowSize : private juce::ComponentListener
{
public:
    /** Starts keeping window's current size fixed; the watcher lives as long as the window. */
    static void keep (juce::Component& window);

private:
    explicit FixedWindowSize (juce::Component& window);

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;
};
} // namespace corvanta
