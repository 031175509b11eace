#include "editor/EditorLookAndFeel.h"

#include "platform/InterfaceFonts.h"

namespace corvanta
{
juce::Font EditorLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The framework's own size rule, on the face that has the symbols.
    return InterfaceFonts::getFont (juce::jmin (16.0f, (float) buttonHeight * 0.6f));
}
} // namespace corvanta
