#include "analysis/FileNameKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct KeyCase
{
    std::string name;
    const char* key;
};

juce::String fromBytes (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

void expectKeys (const std::vector<KeyCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.size() > 80 ? c.name.substr (0, 40) + "... (" + std::to_string (c.name.size()) + " bytes)" : c.name);
        EXPECT_EQ (corvanta::extractKeyFromFilename (fromBytes (c.name)), juce::String (c.key));
    }
}
} // namespace

TEST (FileNameKey, ReadsKeysFromSamplePackNames)
{
    expectKeys ({
        { "Bass_Am_120", "A Minor" },
        { "Pad_Cmaj7", "C Major" },
        { "Keys_Fminor", "F Minor" },
        { "Loop_128bpm_E", "E Major" },
        { "Bass_Am_120.mid", "A Minor" },
        { "Chords_Dm7.mid", "D Minor" },
        { "Keys_Cmin.mid", "C Minor" },
        { "Fminor_loop.mid", "F Minor" },
        { "Pad_Cmaj7.mid", "C Major" },
        { "Lead_C#maj.mid", "C# Major" },
        { "Strings_Bbmaj.mid", "Bb Major" },
        { "Emajor.mid", "E Major" },
        { "admin_loop.mid", "D Minor" },
        { "Cmaj_Am.mid", "A Minor" },
        { "ambient_am.mid", "A Major" },
        { "Piano_C_Major_120bpm.mid", "C Major" },
        { "Keys_F#_minor.mid", "F# Minor" },
        { "Loop_128bpm_e_v2.mid", "E Major" },
        { "Melody_120_d_ver2.mid", "D Major" },
        { "Track 1 - E.mid", "E Major" },
        { "G.mid", "G Major" },
        { "Db.mid", "Db Major" },
        { "Cb.mid", "Cb Major" },
        { "\xc3\xb1"
          "am.mid",
          "A Minor" },
        { "MyTrack.mid", "" },
        { ".mid", "" },
        { "", "" },
    });
}

TEST (FileNameKey, OnlyAsciiLettersAndWholeCharactersCount)
{
    expectKeys ({
        // Accented letters next to a pattern are boundaries on either side.
        { "Pad_\xc3\xa9"
          "Cm.mid",
          "C Minor" },
        { "Bass_Am\xc3\xa9.mid", "A Minor" },
        // "añ" is two characters, so it is a lone-note candidate.
        { "Loop_a\xc3\xb1.mid", "A Major" },
        { "___---___.mid", "" },
        { "Kick_1200_a.mid", "A Major" },
        // Broken sequences are one non-letter per byte: a stray lead byte or a cut-off
        // character never hides or invents a letter.
        { "\xf0"
          "Am.mid",
          "A Minor" },
        { "Bass_Am\xe2\x82.mid", "A Minor" },
        // An over-long encoding of "m" is not an "m".
        { "C\xc1\xad.mid", "" },
    });
}

TEST (FileNameKey, HugeNamesStillGiveTheirKey)
{
    expectKeys ({
        { std::string (100000, 'x') + "_Am.mid", "A Minor" },
        { std::string (5000, '-') + "E.mid", "E Major" },
        { "C" + std::string (100000, ' ') + "min.mid", "" },
        { std::string (100000, '\xff'), "" },
    });
}
