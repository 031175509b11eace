/*
 * Feeds byte strings through extractTagsFromFilename and containsWholeWord and compares the
 * results with expected lists. Each name becomes a juce::String through fromBytes, so a case can
 * hold byte sequences that are not valid UTF-8. expectTags compares whole vectors, so both the set
 * of tags and their order are checked. traceLabel keeps long names short in the failure trace.
 */
#include "analysis/FileNameTags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct TagsCase
{
    std::string name;
    std::vector<std::string> tags;
};

juce::String fromBytes (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

std::string traceLabel (const std::string& name)
{
    // A 100000-byte name would flood the failure output, so names over 80 bytes show only their
    // first 40 bytes and their length.
    return name.size() > 80 ? name.substr (0, 40) + "... (" + std::to_string (name.size()) + " bytes)" : name;
}

void expectTags (const std::vector<TagsCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (traceLabel (c.name));
        std::vector<std::string> tags;
        // Collects the tags as std::string so that gtest can print both vectors when they differ.
        for (const auto& tag : corvanta::extractTagsFromFilename (fromBytes (c.name)))
            tags.push_back (tag.toStdString());
        EXPECT_EQ (tags, c.tags);
    }
}
} // namespace

TEST (FileNameTags, ReadsTagsFromSamplePackNames)
{
    // The expected lists put the key first and the BPM last. BPM is read only from 60 to 250, so
    // Beat_59 and Beat_251 give nothing, while 080 reads as 80 BPM. A key split from minor by an
    // underscore, as in Keys_C_minor, reads as major.
    expectTags ({
        { "Deep_House_Bassline_128bpm_Gm.mid", { "G Minor", "Bassline", "House", "Deep House", "128 BPM" } },
        { "Keys_C_minor.mid", { "C Major", "Keys" } },
        { "Loop_01_128bpm.mid", { "Loop" } },
        { "Snare_Kick_Loop.mid", { "Kick", "Snare", "Loop" } },
        { "Riser_FX.mid", { "FX", "Riser" } },
        { "Open_Hat_Loop.mid", { "Open Hat", "Hi-Hat", "Loop" } },
        { "808bass.mid", { "Bass" } },
        { "\xc3\x89"
          "bass.mid",
          { "Bass" } },
        { "Bass_Line_120_BPM.mid", { "Bassline", "Bass", "120 BPM" } },
        { "E-Piano_Chords.mid", { "E Major", "Piano", "Chords", "E-Piano" } },
        { "Piano_G7_Chords.mid", { "G Dominant", "Piano", "Chords" } },
        { "Chord_Csus4.mid", { "C Sus", "Chords" } },
        { "Pad_Bdim.mid", { "B Dim", "Pad" } },
        { "Bass_Cmaj7.mid", { "C Major", "Bass" } },
        { "Trap_Hi-Hat_140bpm_F#m.mid", { "F# Minor", "Hi-Hat", "Trap", "140 BPM" } },
        { "Chords_Bbm_85bpm.mid", { "Bb Minor", "Chords", "85 BPM" } },
        { "Pad_EBm_120.mid", { "EB Minor", "Pad", "120 BPM" } },
        { "Lead_AM_90.mid", { "A Minor", "Lead", "90 BPM" } },
        { "Beat_59.mid", {} },
        { "Beat_251.mid", {} },
        { "Beat_60.mid", { "60 BPM" } },
        { "Beat_250.mid", { "250 BPM" } },
        { "Lo-Fi_Keys_080.mid", { "Keys", "Lo-Fi", "80 BPM" } },
        { "Loop 2024 mix.mid", { "Loop" } },
        { "Song.Take.Am.mid", { "A Minor" } },
        { "Kick 808", { "Kick", "808" } },
        { "drum_drums.mid", { "Drums" } },
        { "Melodic_Deep_House_Acid.mid", { "Acid", "House", "Deep House", "Melodic", "Melodic Deep House" } },
        { "Bass_C_Am.mid", { "A Minor", "Bass" } },
        { "Cm.mid", { "C Minor" } },
    });
}

TEST (FileNameTags, OnlyAsciiLettersCountAndBrokenBytesAreBoundaries)
{
    expectTags ({
        { "Pad_\xc3\xa9"
          "Cm.mid",
          { "C Minor", "Pad" } },
        { "Bass_Am\xc3\xa9.mid", { "A Minor", "Bass" } },
        { "___---___", {} },
        { "Kick_1200bpm.mid", { "Kick" } },
        { "\xf0"
          "Am_Bass.mid",
          { "A Minor", "Bass" } },
        { "Bass\xe2\x82_120.mid", { "Bass", "120 BPM" } },
    });
}

// A long run of blanks once overflowed the stack inside the key expressions.
TEST (FileNameTags, HugeNamesNeitherOverflowNorHang)
{
    std::string mixedBlanks;
    // 20000 repeats of six kinds of whitespace make a 120000-character gap between the note and
    // maj7.
    for (int i = 0; i < 20000; ++i)
        mixedBlanks += "\t\n\r\v\f ";

    expectTags ({
        { "C" + std::string (100000, ' ') + "min.mid", { "C Minor" } },
        { "C" + mixedBlanks + "maj7.mid", { "C Major" } },
        { std::string (5000, '-') + "Gm" + std::string (5000, '-') + ".mid", { "G Minor" } },
        { std::string (100000, '-'), {} },
        { std::string (100000, 'x') + "_Kick_Am_128.mid", { "A Minor", "Kick", "128 BPM" } },
        { std::string (100000, '\xff'), {} },
    });
}

TEST (ContainsWholeWord, TriesEveryOccurrenceWithAsciiLettersAsWordCharacters)
{
    struct Case
    {
        std::string text, word;
        bool found;
    };

    // Digits are not word characters, so bass in 808bass stands alone, while 808 is joined to the
    // b after it. bassbass bass succeeds only because later occurrences are tried. An empty word
    // or an empty text is never found.
    const std::vector<Case> cases {
        { "808bass", "bass", true },
        { "808bass", "808", false },
        { "basslines", "basslines", true },
        { "basslines", "bassline", false },
        { "snare_kick", "kick", true },
        { "bassbass bass", "bass", true },
        { "bassbass", "bass", false },
        { "\xc3\xb1"
          "bass\xc3\xa9",
          "bass",
          true },
        { "kick\xf0", "kick", true },
        { "kick", "", false },
        { "", "kick", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text + " / " + c.word);
        EXPECT_EQ (corvanta::containsWholeWord (fromBytes (c.text), fromBytes (c.word)), c.found);
    }
}
