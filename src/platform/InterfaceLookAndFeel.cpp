/*
 * Sends font lookups to the interface typeface and hooks every pop-up menu window. setAsDefault
 * installs a look-and-feel and drops the typefaces cached until then.
 */
#include "platform/InterfaceLookAndFeel.h"

#include "platform/ClosedMenuRepainter.h"
#include "platform/InterfaceFonts.h"

namespace corvanta
{
juce::Typeface::Ptr InterfaceLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // A null result falls through to V4's own lookup.
    if (auto face = InterfaceFonts::getTypefaceFor (font))
        return face;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

void InterfaceLookAndFeel::preparePopupMenuWindow (juce::Component& newWindow)
{
    juce::LookAndFeel_V4::preparePopupMenuWindow (newWindow);
    ClosedMenuRepainter::watch (newWindow);
}

void InterfaceLookAndFeel::setAsDefault (juce::LookAndFeel* lookAndFeel)
{
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel);
    // Cleared after the switch, so later lookups go through the new default.
    juce::Typeface::clearTypefaceCache();
}
} // namespace corvanta
