/*
 * Builds two combined typefaces, plain and bold, and hands them out for fonts, look-and-feels and
 * coverage checks. Each one stacks the text family over the symbol family and, behind both, a
 * system lookup of one character at a time through SystemFontFallback. Both faces are created on
 * first use and kept for the rest of the run.
 */
#include "platform/InterfaceFonts.h"

#include "platform/FallbackTypeface.h"
#include "platform/SystemFontFallback.h"

namespace corvanta::InterfaceFonts
{
namespace
{
    juce::Typeface::Ptr createTypeface (bool bold)
    {
        // The text family is asked for its "Book" or "Bold" style, while the combined face itself
        // is named in the "Regular" or "Bold" style.
        const juce::String style (bold ? "Bold" : "Book");
        std::vector<juce::Typeface::Ptr> faces {
            juce::Typeface::createSystemTypefaceFor (juce::Font (textFamily, style, 12.0f)),
            juce::Typeface::createSystemTypefaceFor (juce::Font (symbolFamily, "Regular", 12.0f)),
        };
        // The lambda captures bold, so the system lookup for a character is made at the same
        // weight as this face.
        return new FallbackTypeface (familyName, bold ? "Bold" : "Regular", std::move (faces), [bold] (juce::juce_wchar c)
                                     { return SystemFontFallback::findFaceFor (c, bold); });
    }

    FallbackTypeface& typefaceFor (bool bold)
    {
        // Built once and kept for the run: fonts all over the interface hold on to them.
        static juce::Typeface::Ptr plain = createTypeface (false);
        static juce::Typeface::Ptr boldFace = createTypeface (true);
        // The cast holds because both statics come from createTypeface, which only builds a
        // FallbackTypeface.
        return static_cast<FallbackTypeface&> (*(bold ? boldFace : plain));
    }
} // namespace

juce::Typeface::Ptr getTypeface (bool bold)
{
    return &typefaceFor (bold);
}

juce::Font getFont (float height, int styleFlags)
{
    // Only the bold bit counts: getFont (14.0f, bold | italic) gives a bold, upright font 14 high.
    return juce::Font (getTypeface ((styleFlags & juce::Font::bold) != 0)).withHeight (height);
}

juce::Typeface::Ptr getTypefaceFor (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    // A bold flag or any style containing "bold" (for example "Semi Bold") picks the bold face.
    if (name == juce::Font::getDefaultSansSerifFontName() || name == familyName)
        return getTypeface (font.isBold() || font.getTypefaceStyle().containsIgnoreCase ("bold"));

    // nullptr tells the caller to resolve the font its usual way.
    return nullptr;
}

bool canRender (const juce::String& text, bool bold)
{
    auto& face = typefaceFor (bold);

    // Stops at the first uncovered character, so an empty string counts as renderable.
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        if (! face.covers (t.getAndAdvance()))
            return false;

    return true;
}

juce::String interfaceSymbols()
{
    return juce::String::fromUTF8 ("▶⏸⏮⏭☰★⏱💾⚙±•");
}
} // namespace corvanta::InterfaceFonts
