/*
 * Checks the interface font by rendering single lines into small black images and comparing
 * pixels. A glyph counts as drawn when enough pixels are lit and the image differs from the one a
 * missing code point produces. The tests cover characters that must come from an installed
 * fallback font, every interface symbol in plain and bold, and whether plain text keeps the text
 * family's metrics. They also check that the look-and-feel hands the interface typeface to default
 * fonts and stops once it is removed.
 */
#include "platform/InterfaceFonts.h"
#include "platform/InterfaceLookAndFeel.h"

#include <gtest/gtest.h>

namespace corvanta
{
namespace
{
    juce::Image renderText (const juce::Font& font, const juce::String& text)
    {
        juce::Image image (juce::Image::RGB, 96, 40, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        // White on black at x 4 on baseline 30, so brightness alone tells ink from background.
        g.drawSingleLineText (text, 4, 30);
        return image;
    }

    int litPixels (const juce::Image& image)
    {
        int lit = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt (x, y).getBrightness() > 0.25f ? 1 : 0;
        return lit;
    }

    // Both images must be the same size, as every renderText image is.
    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // A private-use code point no font has: what a face draws for a glyph it lacks.
    const juce::String missingGlyph = juce::String::charToString ((juce::juce_wchar) 0x10fffd);

    // The interface's symbol string split into single characters, plus some ASCII and two
    // non-ASCII letters that the text family must still render.
    juce::StringArray interfaceGlyphs()
    {
        juce::StringArray glyphs;
        const auto symbols = InterfaceFonts::interfaceSymbols();
        // getAndAdvance steps one whole code point, so multi-byte symbols stay whole.
        for (auto t = symbols.getCharPointer(); ! t.isEmpty();)
            glyphs.add (juce::String::charToString (t.getAndAdvance()));
        for (auto text : { "A", "g", "0", "+", "(", "/", "#" })
            glyphs.add (text);
        glyphs.add (juce::String::fromUTF8 ("é"));
        glyphs.add (juce::String::fromUTF8 ("ß"));
        return glyphs;
    }
} // namespace

TEST (InterfaceFonts, CharactersNoInterfaceFaceHasComeFromAnInstalledFont)
{
    // Neither DejaVu Sans nor Symbola has these; the dependency script installs a CJK font.
    for (bool bold : { false, true })
    {
        const auto font = InterfaceFonts::getFont (24.0f, bold ? juce::Font::bold : juce::Font::plain);
        const auto missing = renderText (font, missingGlyph);
        juce::Array<juce::Image> drawn;
        // Each character must render, differ from the missing-glyph image and differ from every
        // character drawn before it, so a fallback that drew one shape for all would fail.
        for (auto text : { "夜", "朝", "ピ", "ア" })
        {
            const auto glyph = juce::String::fromUTF8 (text);
            SCOPED_TRACE (glyph + (bold ? " bold" : ""));
            EXPECT_TRUE (InterfaceFonts::canRender (glyph, bold));
            const auto image = renderText (font, glyph);
            EXPECT_GT (litPixels (image), 8);
            EXPECT_FALSE (samePixels (image, missing));
            for (const auto& other : drawn)
                EXPECT_FALSE (samePixels (image, other)) << "two characters, one shape";
            drawn.add (image);
        }
    }
    // canRender must refuse the code point no font has.
    EXPECT_FALSE (InterfaceFonts::canRender (missingGlyph));
}

TEST (InterfaceFonts, TheStockFaceLacksSymbolsAndTheCheckSeesIt)
{
    // Without the fallback, the pause symbol comes out as the missing-glyph box: the check
    // below tells that box from a real glyph.
    const juce::Font dejaVu (InterfaceFonts::textFamily, 24.0f, juce::Font::plain);
    const auto pause = juce::String::fromUTF8 ("⏸");
    EXPECT_TRUE (samePixels (renderText (dejaVu, pause), renderText (dejaVu, missingGlyph)));
    EXPECT_FALSE (samePixels (renderText (dejaVu, "A"), renderText (dejaVu, missingGlyph)));
}

TEST (InterfaceFonts, EveryInterfaceGlyphRendersInBothWeights)
{
    for (bool bold : { false, true })
    {
        const auto font = InterfaceFonts::getFont (24.0f, bold ? juce::Font::bold : juce::Font::plain);
        // The reported typeface is the interface family in either weight.
        EXPECT_EQ (font.getTypefacePtr()->getName(), juce::String (InterfaceFonts::familyName));
        const auto missing = renderText (font, missingGlyph);

        for (const auto& glyph : interfaceGlyphs())
        {
            const auto image = renderText (font, glyph);
            EXPECT_GT (litPixels (image), 8) << glyph << (bold ? " bold" : "");
            EXPECT_FALSE (samePixels (image, missing)) << glyph << (bold ? " bold" : "");
            EXPECT_TRUE (InterfaceFonts::canRender (glyph, bold)) << glyph;
        }
    }

    // A mixed string with spaces and a newline is accepted.
    EXPECT_TRUE (InterfaceFonts::canRender (juce::String::fromUTF8 ("± 0  • Pentatonic scales\n")));
    EXPECT_FALSE (InterfaceFonts::canRender (missingGlyph));
}

TEST (InterfaceFonts, PlainTextKeepsTheTextFacesSpacing)
{
    const auto text = juce::String ("Libraries AV To 120 BPM");
    const juce::Font dejaVu (InterfaceFonts::textFamily, 14.0f, juce::Font::plain);
    // Matching width and ascent at the same size show that plain text is laid out by the text
    // family unchanged.
    EXPECT_FLOAT_EQ (InterfaceFonts::getFont (14.0f).getStringWidthFloat (text), dejaVu.getStringWidthFloat (text));
    EXPECT_FLOAT_EQ (InterfaceFonts::getFont (14.0f).getAscent(), dejaVu.getAscent());

    // A mixed string is as wide as its parts.
    const auto play = juce::String::fromUTF8 ("⏮");
    const auto mixed = InterfaceFonts::getFont (14.0f).getStringWidthFloat (play + " Prev");
    const auto parts = InterfaceFonts::getFont (14.0f).getStringWidthFloat (play) + dejaVu.getStringWidthFloat (" Prev");
    // The symbol part and the rest measure the same apart as together, to within 0.001, so joining
    // them adds no spacing.
    EXPECT_NEAR (mixed, parts, 1.0e-3);
}

TEST (InterfaceFonts, LookAndFeelGivesDefaultFontsTheInterfaceTypeface)
{
    InterfaceLookAndFeel lookAndFeel;
    // This sets a process-wide default, so the test resets it with nullptr at the end.
    InterfaceLookAndFeel::setAsDefault (&lookAndFeel);

    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr()->getName(), juce::String (InterfaceFonts::familyName));
    // Bold default fonts get the interface typeface's bold style.
    EXPECT_EQ (juce::Font (14.0f, juce::Font::bold).getTypefacePtr()->getStyle(), juce::String ("Bold"));
    // A font that names another family keeps that family.
    EXPECT_EQ (juce::Font ("DejaVu Serif", 14.0f, juce::Font::plain).getTypefacePtr()->getName(), juce::String ("DejaVu Serif"));

    // A real control, rendered: the label's symbol is drawn, not the missing box.
    juce::Label label;
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    // A font built from a size alone takes the default typeface, so the label draws with the
    // interface font.
    label.setFont (juce::Font (24.0f));
    label.setBounds (0, 0, 60, 40);
    label.setText (juce::String::fromUTF8 ("⏱"), juce::dontSendNotification);
    const auto withSymbol = label.createComponentSnapshot (label.getLocalBounds());
    label.setText (missingGlyph, juce::dontSendNotification);
    const auto withMissing = label.createComponentSnapshot (label.getLocalBounds());
    EXPECT_GT (litPixels (withSymbol), 8);
    EXPECT_FALSE (samePixels (withSymbol, withMissing));

    InterfaceLookAndFeel::setAsDefault (nullptr);
    // After the reset, default fonts no longer get the interface family.
    EXPECT_NE (juce::Font (14.0f).getTypefacePtr()->getName(), juce::String (InterfaceFonts::familyName));
}
} // namespace corvanta
