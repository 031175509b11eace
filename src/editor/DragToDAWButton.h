#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
/** The transport row's "Drag to DAW" button; names the previewed file in filePath. */
class DragToDAWButton : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    DragToDAWButton() = default;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    bool isHovered = false;
    bool isDragging = false;
    /** Full path of the file to drag; empty until a row is selected. */
    juce::String filePath;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragToDAWButton)
};
} // namespace corvanta
