#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
/** Repaints what lay under a pop-up menu window once it closes.

    Without a compositor (a bare X server, or openbox) the windows under a closed menu are
    asked to repaint the uncovered area, and JUCE 7 can miss that, leaving parts of the menu
    on screen until something else repaints them. Watches one menu window and deletes itself
    with it.
*/
class ClosedMenuRepainter : private juce::ComponentListener
{
public:
    /** Starts watching menuWindow; the watcher lives as long as the window. */
    static void watch (juce::Component& menuWindow);

    /** Repaints the part of every other desktop window that lies under screenArea (in
        logical screen pixels). */
    static void repaintWindowsUnder (juce::Rectangle<int> screenArea, const juce::Component* except);

private:
    explicit ClosedMenuRepainter (juce::Component& menuWindow);

    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;
    void menuClosed (juce::Component& component);

    juce::Rectangle<int> shownArea;
};
} // namespace corvanta
