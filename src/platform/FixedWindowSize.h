#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
/** Tells the window manager that a window's size is fixed: its size hints get a minimum and
    a maximum equal to the size it is kept at, so no resize (Alt+drag included) or maximise is
    offered.

    JUCE 7 writes such hints for a window that is not resizable and at once replaces them with
    hints that carry only the position and size, on every move. A window with the native title
    bar is still held by the window manager's list of allowed functions; one whose title bar
    JUCE draws is not. Watches one window, writes the hints again after every move or resize,
    always from the size it was given, never from the window's size of the moment (any slack
    the window manager allowed would grow with every write), and deletes itself with the
    window. Does nothing without an X display.
*/
class FixedWindowSize : private juce::ComponentListener
{
public:
    /** Starts keeping window at logicalSize (in logical pixels, as component sizes are); the
        watcher lives as long as the window. */
    static void keep (juce::Component& window, juce::Point<int> logicalSize);

    /** WM_NORMAL_HINTS' position, size, minimum and maximum, in physical pixels. */
    struct Hints
    {
        juce::Point<int> position, size, minimum, maximum;
    };

    /** The hints for a window now at physicalBounds that is kept at physicalSize. */
    static Hints hintsFor (juce::Rectangle<int> physicalBounds, juce::Point<int> physicalSize);

private:
    FixedWindowSize (juce::Component& window, juce::Point<int> logicalSize);

    void write (juce::Component& window) const;
    void writeAfterFirstPaint (juce::Component& window) const;

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;

    const juce::Point<int> physicalSize;
};
} // namespace corvanta
