#include "editor/DragToDAWButton.h"

namespace corvanta
{
void DragToDAWButton::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void DragToDAWButton::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void DragToDAWButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (juce::Colour (isHovered ? 0xff4a6a4a : 0xff3a5a3a));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (juce::Colour (0xff5a8a5a));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 4.0f, 1.0f);
    g.setColour (juce::Colour (0xff90ee90));
    g.setFont (12.0f);
    g.drawText ("Drag to DAW", getLocalBounds(), juce::Justification::centred, true);
}
} // namespace corvanta
