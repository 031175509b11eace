#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvanta
{
/** The interface's typeface: DejaVu Sans for text, with the symbols it lacks (⏸ ⏮ ⏭ ⏱ 💾)
    drawn from Symbola (Debian fonts-dejavu-core and fonts-symbola). JUCE 7 on Linux has no glyph
    fallback, so every string the interface shows must come from one face that has it all.

    Fonts created through the default look-and-feel pick it up when that is an
    InterfaceLookAndFeel; otherwise ask for a font here:
    @code
    playButton.setFont (InterfaceFonts::getFont (16.0f, juce::Font::bold));
    @endcode
*/
namespace InterfaceFonts
{
    static constexpr const char* familyName = "Corvanta Interface";
    static constexpr const char* textFamily = "DejaVu Sans";
    static constexpr const char* symbolFamily = "Symbola";

    /** The shared typeface, plain or bold (italic is not part of the interface). */
    juce::Typeface::Ptr getTypeface (bool bold);

    /** A font of this height on the interface typeface; only the bold flag of styleFlags is used. */
    juce::Font getFont (float height, int styleFlags = juce::Font::plain);

    /** For a look-and-feel: the interface typeface for the default sans-serif font or the
        interface's own family, nullptr for any other named font. */
    juce::Typeface::Ptr getTypefaceFor (const juce::Font& font);

    /** True when the interface typeface has a real glyph for every character of text. */
    bool canRender (const juce::String& text, bool bold = false);

    /** Every symbol the interface shows besides plain text. */
    juce::String interfaceSymbols();
} // namespace InterfaceFonts
} // namespace corvanta
