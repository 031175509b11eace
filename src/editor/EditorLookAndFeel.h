#pragma once

#include "platform/InterfaceLookAndFeel.h"

namespace corvanta
{
/** The browser's look: the interface look, with button texts drawn from the interface
    typeface directly, so the transport symbols render whichever look-and-feel is the
    default. */
class EditorLookAndFeel : public InterfaceLookAndFeel
{
public:
    EditorLookAndFeel() = default;

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorLookAndFeel)
};
} // namespace corvanta
