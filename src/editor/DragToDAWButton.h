#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
/** The transport row's "Drag to DAW" button: dragging it hands the file named by filePath to
    the operating system's file drag, for copying. Needs a juce::DragAndDropContainer among
    its parents. */
class DragToDAWButton : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    /** Presses that move this far (after rounding) or less start nothing. */
    static constexpr int dragThresholdPixels = 4;

    DragToDAWButton() = default;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    /** How a file is named to the drag: X11 drop targets read a text/uri-list, so the path
        becomes a percent-encoded file:// URI. */
    static juce::String dragNameOf (const juce::File& file);

    bool isHovered = false;
    /** A drag was started or attempted during the current press. */
    bool isDragging = false;
    /** Full path of the file to drag; empty until a row is selected. */
    juce::String filePath;

protected:
    /** Starts the operating system's drag of one file, named as dragNameOf gives. */
    virtual void startExternalDrag (const juce::String& fileName);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragToDAWButton)
};
} // namespace corvanta
