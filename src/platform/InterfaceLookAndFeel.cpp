#include "platform/InterfaceLookAndFeel.h"

#include "platform/InterfaceFonts.h"

namespace corvanta
{
juce::Typeface::Ptr InterfaceLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto face = InterfaceFonts::getTypefaceFor (font))
        return face;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

void InterfaceLookAndFeel::setAsDefault (juce::LookAndFeel* lookAndFeel)
{
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel);
    juce::Typeface::clearTypefaceCache();
}
} // namespace corvanta
