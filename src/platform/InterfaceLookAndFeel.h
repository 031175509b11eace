#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
/** The V4 look whose default sans-serif font is the interface typeface (InterfaceFonts), so
    every label, button, menu and message box can show the interface's symbols.

    JUCE resolves every font through the default look-and-feel, so install it as that:
    @code
    InterfaceLookAndFeel lookAndFeel;                       // outlives every component
    InterfaceLookAndFeel::setAsDefault (&lookAndFeel);
    ...
    InterfaceLookAndFeel::setAsDefault (nullptr);           // before lookAndFeel goes
    @endcode
*/
class InterfaceLookAndFeel : public juce::LookAndFeel_V4
{
public:
    InterfaceLookAndFeel() = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    /** Every pop-up menu repaints what lay under it once it closes (ClosedMenuRepainter). */
    void preparePopupMenuWindow (juce::Component& newWindow) override;

    /** Makes lookAndFeel (or JUCE's own, for nullptr) the default and drops the typefaces
        resolved before, so fonts made earlier pick up the new one. */
    static void setAsDefault (juce::LookAndFeel* lookAndFeel);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InterfaceLookAndFeel)
};
} // namespace corvanta
