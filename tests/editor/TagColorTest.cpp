#include "editor/TagColor.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
TEST (TagColor, FirstRuleThatAppliesGivesTheColour)
{
    struct Case
    {
        const char* tag;
        juce::uint32 argb;
    };
    const Case cases[] {
        // A category by its whole name, in any case; the exact name beats a contained one.
        { "Piano", 0xff4a90d9 },
        { "PIANO", 0xff4a90d9 },
        { "Bassline", 0xff9955bb },
        { "Chords", 0xff55bb77 },
        { "hi-hat", 0xffaaaa77 },
        { "808", 0xffee5544 },
        // Tempo tags.
        { "120 BPM", 0xff88aacc },
        { "fast bpm piano", 0xff88aacc },
        // Key and scale tags by their scale word; before any contained category.
        { "C Minor", 0xff55ccaa },
        { "Eb Phrygian", 0xff55ccaa },
        { "B Locrian", 0xff55ccaa },
        { "G Dim", 0xffcc6688 },
        { "F# Dominant", 0xffffaa55 },
        { "D Sus", 0xffaacc77 },
        { "E Aug", 0xffdd88cc },
        { "A Major", 0xff55aaff },
        { "C Blues", 0xff55aaff },
        { "A Minor Piano", 0xff55ccaa },
        { "Db Major Pentatonic", 0xff55aaff },
        // A scale word without a note letter first is no key tag.
        { "Minor Piano", 0xff4a90d9 },
        // Contained categories: the longest name wins, the earlier row on a tie.
        { "Deep House", 0xff9966ff },
        { "deep house", 0xff9966ff },
        { "E-Piano Chords", 0xff5588cc },
        { "Acid Techno", 0xff6699ff },
        { "Trap Drums", 0xffaa4444 },
        { "Lo-Fi Hip Hop", 0xffeeaa33 },
        { "Synth Bass", 0xffcc44cc },
        { "Deep House Piano", 0xff4a90d9 },
        { "Acid Bass", 0xff8844aa },
        // Nothing matches: a hue from the text.
        { "Marimba", 0xff609ebf },
        { "Counterpoint", 0xff60a6bf },
    };

    for (const auto& c : cases)
    {
        const auto colour = getTagColor (c.tag);
        const auto expected = juce::Colour (c.argb);
        EXPECT_EQ (colour.getAlpha(), 0xff) << c.tag;
        EXPECT_NEAR (colour.getRed(), expected.getRed(), 1) << c.tag;
        EXPECT_NEAR (colour.getGreen(), expected.getGreen(), 1) << c.tag;
        EXPECT_NEAR (colour.getBlue(), expected.getBlue(), 1) << c.tag;
    }
}

TEST (TagColor, HashedColourIsStableAndTakesTheTextAsWritten)
{
    const auto tag = juce::String::fromUTF8 ("Kalimba \xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb9");
    EXPECT_EQ (getTagColor (tag), getTagColor (tag));
    EXPECT_NE (getTagColor ("Marimba"), getTagColor ("marimba"));
    EXPECT_EQ (getTagColor (juce::String::repeatedString ("Zz", 5000)).getAlpha(), 0xff);
    EXPECT_EQ (getTagColor ({}).getAlpha(), 0xff);
}
} // namespace corvanta::test
