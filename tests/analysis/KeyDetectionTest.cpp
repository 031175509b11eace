/*
 * Checks key names, relative keys and moods for fixed root and scale pairs. It then checks the
 * scoring and tie rules of findBestKey on hand-made pitch-class counts, the shape of the scale
 * table, and the General MIDI names against JUCE's list. Scale rows are looked up by name through
 * row, so the cases follow the table's order rather than fixed indices.
 */
#include "analysis/KeyDetection.h"
#include "analysis/GeneralMidiInstruments.h"
#include "analysis/ScaleTable.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <set>

using corvanta::KeyMatch;

namespace
{
// Maps a scale name to its row in the table; indexOf returns -1 when the name is absent.
int row (const char* name) { return corvanta::scales::names().indexOf (name); }

TEST (KeyDetection, NamesRelativeKeysAndMoods)
{
    struct Case
    {
        int root;
        const char* scale;
        const char* key;
        const char* relative;
        const char* fastMood;
        const char* slowMood;
    };

    // Roots are pitch classes with C as 0, so 9 is A and 10 is A#. The modes of C major carry
    // their degree in the key name and share the relative key C/Am. Moods are asked at a tempo of
    // 140 and of 60.
    const Case cases[] = {
        { 0, "Major", "C Major", "C/Am", "Joyful", "Peaceful" },
        { 9, "Minor", "A Minor (Maj 6th)", "C/Am", "Intense", "Melancholic" },
        { 2, "Dorian", "D Dorian (Maj 2nd)", "C/Am", "Funky", "Soulful" },
        { 4, "Phrygian", "E Phrygian (Maj 3rd)", "C/Am", "Intense", "Melancholic" },
        { 5, "Lydian", "F Lydian (Maj 4th)", "C/Am", "Joyful", "Peaceful" },
        { 7, "Mixolydian", "G Mixolydian (Maj 5th)", "C/Am", "Joyful", "Peaceful" },
        { 11, "Locrian", "B Locrian (Maj 7th)", "C/Am", "Intense", "Melancholic" },
        { 4, "Blues", "E Blues", "G/Em", "Bluesy", "Sorrowful" },
        { 2, "Spanish", "D Spanish", "D/Bm", "Mysterious", "Mysterious" },
        { 9, "Harmonic Min", "A Harmonic Min", "C/Am", "Intense", "Melancholic" },
        { 9, "Melodic Min", "A Melodic Min", "C/Am", "Intense", "Melancholic" },
        { 9, "Minor Pent", "A Minor Pent", "C/Am", "Intense", "Melancholic" },
        { 0, "Major Blues", "C Major Blues", "C/Am", "Joyful", "Peaceful" },
        { 6, "Hungarian Min", "F# Hungarian Min", "F#/D#m", "Mysterious", "Mysterious" },
        { 10, "Bebop Major", "A# Bebop Major", "A#/Gm", "Joyful", "Peaceful" },
    };

    for (const auto& c : cases)
    {
        const KeyMatch match { c.root, row (c.scale), 0 };
        EXPECT_EQ (match.keyName(), c.key);
        EXPECT_EQ (match.relativeKey(), c.relative) << c.key;
        EXPECT_EQ (corvanta::keyDetection::moodFor (c.key, 140.0), c.fastMood) << c.key;
        EXPECT_EQ (corvanta::keyDetection::moodFor (c.key, 60.0), c.slowMood) << c.key;
    }
}

TEST (KeyDetection, TieGoesToLowestRootThenEarliestRow)
{
    corvanta::keyDetection::PitchClassCounts counts {};
    for (int pc : { 9, 11, 0, 2, 4, 5, 7 })
        counts[(size_t) pc] = 1;
    // Every mode of C major holds these same seven notes, so the extra A counts raise them alike,
    // the tie stays, and the lowest root, C, wins.
    counts[9] = 10; // however often A sounds
    const auto match = corvanta::keyDetection::findBestKey (counts);
    EXPECT_EQ (match.keyName(), "C Major");
    // Sixteen counts in all, each inside the scale: six notes once and A ten times, doubled to 32,
    // plus 10.
    EXPECT_EQ (match.score, 2 * 16 + 10);

    // With every count zero all keys tie, so root 0 and row 0, Major, are chosen with score 0.
    const auto silent = corvanta::keyDetection::findBestKey ({});
    EXPECT_EQ (silent.keyName(), "C Major");
    EXPECT_EQ (silent.score, 0);
}

TEST (KeyDetection, ANoteOutsideTheScaleCostsItsCount)
{
    // C major pentatonic and one C#. Free of charge, the C# would leave C Major Pent on
    // 2 x 5 + 10 = 20, first among the equals; costing 1 it scores 19, and G Arabic, which
    // holds all six notes, wins with 2 x 6 + (10 x 6) / 7 = 20.
    corvanta::keyDetection::PitchClassCounts counts {};
    // Notes C, C#, D, E, G and A, one count each.
    for (int pc : { 0, 1, 2, 4, 7, 9 })
        counts[(size_t) pc] = 1;
    const auto match = corvanta::keyDetection::findBestKey (counts);
    EXPECT_EQ (match.keyName(), "G Arabic");
    EXPECT_EQ (match.score, 20);
}

TEST (ScaleTable, TwentySixRowsEachWithItsRoot)
{
    const auto names = corvanta::scales::names();
    // Row 19 is Bebop Dom and row 25 is the twelve-note Chromatic, and row 9 has five notes. Each
    // row must contain its own root as member 0.
    ASSERT_EQ (names.size(), 26);
    EXPECT_EQ (names[0], "Major");
    EXPECT_EQ (names[19], "Bebop Dom");
    EXPECT_EQ (names[25], "Chromatic");
    for (const auto& scale : corvanta::scales::table())
        EXPECT_TRUE (scale.members[0]) << scale.name;
    EXPECT_EQ (corvanta::scales::table()[25].size(), 12);
    EXPECT_EQ (corvanta::scales::table()[9].size(), 5);
}

TEST (GeneralMidiInstruments, SpellingsAndRange)
{
    const std::pair<int, const char*> names[] = {
        { 0, "Acoustic Grand Piano" },
        { 3, "Honky-tonk Piano" },
        { 7, "Clavinet" },
        { 28, "Electric Guitar (muted)" },
        { 31, "Guitar Harmonics" },
        { 50, "Synth Strings 1" },
        { 51, "Synth Strings 2" },
        { 62, "Synth Brass 1" },
        { 63, "Synth Brass 2" },
        { 87, "Lead 8 (bass + lead)" },
        { 103, "FX 8 (sci-fi)" },
        { 109, "Bagpipe" },
        { 111, "Shanai" },
        { 112, "Tinkle Bell" },
        { 127, "Gunshot" },
    };
    for (const auto& [program, name] : names)
        EXPECT_STREQ (corvanta::gmInstruments::name (program), name);

    // Apart from the spellings above, the table is the standard list as JUCE also carries it.
    const std::set<int> respelled { 28, 50, 51, 62, 63, 87, 109 };
    // Every program outside the respelled set must match JUCE's getGMInstrumentName exactly.
    for (int p = 0; p < 128; ++p)
    {
        if (respelled.count (p) == 0)
        {
            EXPECT_STREQ (corvanta::gmInstruments::name (p), juce::MidiMessage::getGMInstrumentName (p)) << p;
        }
    }

    // Programs outside 0 to 127 give a null pointer rather than a name.
    EXPECT_EQ (corvanta::gmInstruments::name (-1), nullptr);
    EXPECT_EQ (corvanta::gmInstruments::name (128), nullptr);
}
} // namespace
