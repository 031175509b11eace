/*
 * Builds small MIDI files with MidiFixture and checks what corvanta::analyzeFile fills into a
 * record: key and relative key, mood, instrument, tempo, length in whole bars, chord and
 * single-note flags, tags, and the debug lines it logs. The NoteAnalysis fixture writes each file
 * into a fresh temp folder, clears the shared log stream, and analyses a record that holds only a
 * name and a path. Parameterised suites cover the scale choice and the tempo rule. The remaining
 * tests pin down the grouping of near-simultaneous notes, the instrument rule, bar rounding and
 * SMPTE timing.
 */
#include "analysis/NoteAnalysis.h"
#include "StderrCapture.h"
#include "fixtures/MidiFixture.h"
#include "fixtures/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using corvanta::MIDIFileInfo;
using corvanta::test::MidiFixture;

namespace
{
// At 1000 ticks per quarter and one second per quarter, one tick is one millisecond.
constexpr int msTicks = 1000;
constexpr int secondPerQuarter = 1000000;

class NoteAnalysis : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = corvanta::test::makeUniqueTempFolder ("corvanta-analysis");
        ASSERT_TRUE (folder.isDirectory());
    }

    void TearDown() override
    {
        // Clears read-only flags recursively first, so nothing left read-only can block the
        // delete.
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }

    MIDIFileInfo recordFor (const juce::File& file) const
    {
        MIDIFileInfo record;
        record.fileName = file.getFileName();
        record.fullPath = file.getFullPathName();
        return record;
    }

    MIDIFileInfo analyse (const MidiFixture& midi, const juce::String& name = "song.mid")
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (midi.writeTo (file));
        auto record = recordFor (file);
        // The log is shared across calls, so it is cleared each time; a test that analyses several
        // files sees only the last one's lines.
        log.str ({});
        corvanta::analyzeFile (record, log);
        return record;
    }

    // Notes one after another, each 480 ticks long, at 500000 µs per quarter (120 BPM), so no two
    // ever sound together.
    static MidiFixture melody (const std::vector<int>& notes)
    {
        MidiFixture midi;
        auto& track = midi.track (0);
        track.tempo (0, 500000);
        int tick = 0;
        for (int n : notes)
        {
            track.note (1, n, 100, tick, 480);
            tick += 480;
        }
        return midi;
    }

    juce::File folder;
    std::ostringstream log;
};

// With no note-ons, the key falls back to the first candidate, C Major; the tempo gives the 120
// BPM tag and program 0 the General MIDI piano.
TEST_F (NoteAnalysis, FileWithoutNoteOnsGetsTheFirstCandidate)
{
    MidiFixture midi;
    midi.track (0).tempo (0, 500000).program (1, 0, 0);
    const auto record = analyse (midi, "empty.mid");

    EXPECT_EQ (record.key, "C Major");
    EXPECT_EQ (record.relativeKey, "C/Am");
    EXPECT_FALSE (record.containsChords);
    EXPECT_FALSE (record.containsSingleNotes);
    EXPECT_EQ (record.tags, juce::StringArray ({ "C Major", "120 BPM" }));
    EXPECT_EQ (record.mood, "Joyful");
    EXPECT_EQ (record.instrument, "Acoustic Grand Piano");
    EXPECT_EQ (log.str(), "[ANALYSIS DEBUG] File: empty.mid noteEvents.size()=0\n");
    EXPECT_TRUE (record.analyzed);
}

struct KeyCase
{
    const char* description;
    std::vector<int> notes;
    const char* key;
    const char* relativeKey;
    const char* mood;
};

// The same fixture as NoteAnalysis, fed one KeyCase per instance.
class NoteAnalysisKeys : public NoteAnalysis, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P (NoteAnalysisKeys, BestScaleWithTheTieRule)
{
    const auto& c = GetParam();
    const auto record = analyse (melody (c.notes));
    EXPECT_EQ (record.key, c.key);
    EXPECT_EQ (record.relativeKey, c.relativeKey);
    EXPECT_EQ (record.mood, c.mood);
}

// Repeating A five times does not pull an A-minor melody off C Major; adding two F sharps to the
// white keys moves the choice to G Bebop Dom.
INSTANTIATE_TEST_SUITE_P (
    Melodies,
    NoteAnalysisKeys,
    ::testing::Values (
        KeyCase { "white keys once each", { 60, 62, 64, 65, 67, 69, 71 }, "C Major", "C/Am", "Joyful" },
        KeyCase { "A natural minor, A five times", { 69, 69, 69, 69, 69, 71, 72, 74, 76, 77, 79 }, "C Major", "C/Am", "Joyful" },
        KeyCase { "A C D E G", { 69, 72, 74, 76, 79 }, "C Major Pent", "C/Am", "Joyful" },
        KeyCase { "C E G", { 60, 64, 67 }, "C Major Pent", "C/Am", "Joyful" },
        KeyCase { "white keys and two F sharps", { 60, 62, 64, 65, 67, 69, 71, 66, 78 }, "G Bebop Dom", "G/Em", "Mysterious" },
        KeyCase { "C natural minor", { 60, 62, 63, 65, 67, 68, 70 }, "C Minor (Maj 6th)", "D#/Cm", "Intense" }),
    [] (const auto& testInfo)
    {
        // Test names may hold only letters here, so spaces are dropped: "C E G" becomes "CEG".
        return juce::String (testInfo.param.description).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString();
    });

TEST_F (NoteAnalysis, NotesWithinTwentyMillisecondsFormOneGroup)
{
    MidiFixture midi;
    midi.setTicksPerQuarter (msTicks);
    // Onsets at 0, 10 and 30 ms: the test expects 60 and 64 as one chord and 67 alone, so both
    // flags are set; one second per quarter gives the 60 BPM tag.
    midi.track (0).tempo (0, secondPerQuarter).note (1, 60, 100, 0, 100).note (1, 64, 100, 10, 100).note (1, 67, 100, 30, 100);

    corvanta::test::StderrCapture capture;
    const auto file = folder.getChildFile ("chord.mid");
    ASSERT_TRUE (midi.writeTo (file));
    auto record = recordFor (file);
    // With no stream given, the debug lines go to stderr, where the capture collects them.
    corvanta::analyzeFile (record);

    EXPECT_TRUE (record.containsChords);
    EXPECT_TRUE (record.containsSingleNotes);
    EXPECT_EQ (record.tags, juce::StringArray ({ "C Major Pent", "60 BPM", "Chords" }));
    EXPECT_EQ (capture.text(),
               "[ANALYSIS DEBUG] File: chord.mid noteEvents.size()=3\n"
               "  timestamp=0 noteNumber=60\n"
               "  timestamp=0.01 noteNumber=64\n"
               "  timestamp=0.03 noteNumber=67\n"
               "[CHORD DEBUG] File: chord.mid has 3 note events\n"
               "[CHORD DEBUG] chordCount=1 singleNoteCount=1\n"
               "[CHORD DEBUG] containsChords=1 containsSingleNotes=1\n"
               "[ChordDetect] chord.mid: events=3 chords=1 singles=1 containsChords=1 containsSingleNotes=1\n");
}

TEST_F (NoteAnalysis, DetailLinesComeInTrackOrderBeforeSorting)
{
    MidiFixture midi;
    midi.setTicksPerQuarter (msTicks);
    // Track 0's note is at 1500 ms and track 1's at 250 ms; the detail lines keep that track
    // order, and 1250 ms apart both notes count as singles.
    midi.track (0).tempo (0, secondPerQuarter).note (1, 72, 100, 1500, 100);
    midi.track (1).note (2, 48, 100, 250, 100);
    analyse (midi, "two.mid");

    EXPECT_NE (log.str().find ("  timestamp=1.5 noteNumber=72\n  timestamp=0.25 noteNumber=48\n"), std::string::npos);
    EXPECT_NE (log.str().find ("chordCount=0 singleNoteCount=2"), std::string::npos);
}

TEST_F (NoteAnalysis, DoubledNoteIsASingleNoteButOctaveIsAChord)
{
    struct Case
    {
        int secondNote;
        bool chords, singles;
    };

    // Two tracks sound at once: the same pitch twice counts as one single note, while an octave
    // apart makes a chord and leaves no single.
    for (const auto& c : { Case { 60, false, true }, Case { 72, true, false } })
    {
        MidiFixture midi;
        midi.track (0).tempo (0, 500000).note (1, 60, 100, 0, 480);
        midi.track (1).note (2, c.secondNote, 100, 0, 480);
        const auto record = analyse (midi);
        EXPECT_EQ (record.containsChords, c.chords) << c.secondNote;
        EXPECT_EQ (record.containsSingleNotes, c.singles) << c.secondNote;
    }
}

TEST_F (NoteAnalysis, InstrumentComesFromTheFirstTrackWithAProgramChange)
{
    MidiFixture midi;
    midi.track (0).tempo (0, 500000).note (1, 60, 100, 0, 480);
    midi.track (1).note (2, 64, 100, 0, 480);
    // Tracks 0 and 1 have no program change; track 2's first one, 33, beats both its own later 0
    // and track 3's 40.
    midi.track (2).program (3, 33, 0).program (3, 0, 10).note (3, 67, 100, 0, 480);
    midi.track (3).program (4, 40, 0);
    EXPECT_EQ (analyse (midi).instrument, "Electric Bass (finger)");

    // A program byte above 127 names nothing: the next track decides.
    MidiFixture odd;
    // A raw program change with data byte 0x85 makes the whole track pass, even its later valid
    // program 2, so track 1's 109 gives Bagpipe.
    odd.track (0).event (juce::MidiMessage (0xc0, 0x85, 0.0), 0).program (1, 2, 10);
    odd.track (1).program (2, 109, 0);
    EXPECT_EQ (analyse (odd).instrument, "Bagpipe");

    // No program change anywhere gives "---".
    EXPECT_EQ (analyse (melody ({ 60 })).instrument, "---");
}

struct TempoCase
{
    const char* description;
    std::vector<std::vector<int>> tempoTracks; // tempo values per track, in order
    double bpm;
    const char* mood;
};

class NoteAnalysisTempo : public NoteAnalysis, public ::testing::WithParamInterface<TempoCase>
{
};

TEST_P (NoteAnalysisTempo, FirstTempoOfEachTrackLastTrackWins)
{
    const auto& c = GetParam();
    MidiFixture midi;
    midi.track (0).note (1, 60, 100, 0, 480); // C Major Pent: the "Major" mood line
    // Tempo tracks start at track 1, after the note track; each tempo event sits 10 ticks after
    // the one before it on its track.
    for (size_t t = 0; t < c.tempoTracks.size(); ++t)
    {
        int tick = 0;
        for (int micros : c.tempoTracks[t])
            midi.track ((int) t + 1).tempo (tick++ * 10, micros);
    }

    const auto record = analyse (midi);
    EXPECT_NEAR (record.bpm, c.bpm, 1e-9);
    // Checked even in the zero-tempo cases, where the duration must not become infinite or NaN.
    EXPECT_TRUE (std::isfinite (record.duration));
    EXPECT_EQ (record.mood, c.mood);
}

// BPM is 60 000 000 / µs per quarter, so 750000 gives 80, and no tempo at all gives 120. Within a
// track the first non-zero tempo counts, and the last track that has one wins: 1000000, nothing,
// then 600000 gives 100. The mood steps at 120 and 80 BPM inclusive.
INSTANTIATE_TEST_SUITE_P (
    Tempi,
    NoteAnalysisTempo,
    ::testing::Values (
        TempoCase { "none", {}, 120.0, "Joyful" },
        TempoCase { "exactly120", { { 500000 } }, 120.0, "Joyful" },
        TempoCase { "justBelow120", { { 500001 } }, 60.0 / 0.500001, "Happy" },
        TempoCase { "exactly80", { { 750000 } }, 80.0, "Happy" },
        TempoCase { "justBelow80", { { 750001 } }, 60.0 / 0.750001, "Peaceful" },
        TempoCase { "laterEventsOfATrackIgnored", { { 500000, 250000 } }, 120.0, "Joyful" },
        TempoCase { "lastTrackWins", { { 1000000 }, {}, { 600000, 400000 } }, 100.0, "Happy" },
        TempoCase { "zeroTempoCountsAsAbsent", { { 1000000 }, { 0 } }, 60.0, "Peaceful" },
        TempoCase { "zeroThenRealTempo", { { 0, 400000 } }, 150.0, "Joyful" }),
    [] (const auto& testInfo)
    { return std::string (testInfo.param.description); });

TEST_F (NoteAnalysis, UnroundedTempoGivesRoundedTagEvenWhenTheNameGaveIt)
{
    const auto file = folder.getChildFile ("Lead 128 BPM.mid");
    MidiFixture midi;
    // 468749 µs per quarter gives 60 / 0.468749 ≈ 128.0003 BPM, which the tag rounds to 128.
    midi.track (0).tempo (0, 468749).note (1, 60, 100, 0, 480);
    ASSERT_TRUE (midi.writeTo (file));

    auto record = recordFor (file);
    record.tags = { "128 BPM" };
    corvanta::analyzeFile (record, log);

    EXPECT_NEAR (record.bpm, 128.0003, 1e-4);
    EXPECT_NE (record.bpm, 128.0);
    // The key tag comes first; the tag from the name stays and the computed one is added, so "128
    // BPM" appears twice.
    EXPECT_EQ (record.tags, juce::StringArray ({ "C Major Pent", "128 BPM", "128 BPM" }));
}

TEST_F (NoteAnalysis, LengthIsWholeFourBeatBars)
{
    struct Case
    {
        int lastTick;
        double beats, seconds;
    };

    // At 120 BPM and 480 ticks per quarter: 7.9 s is tick 7584.
    for (const auto& c : { Case { 0, 4.0, 2.0 }, Case { 7584, 16.0, 8.0 }, Case { 3840, 8.0, 4.0 }, Case { 3841, 12.0, 6.0 } })
    {
        MidiFixture midi;
        midi.track (0).tempo (0, 500000).event (juce::MidiMessage::textMetaEvent (1, "end"), c.lastTick);
        const auto record = analyse (midi);
        // Length rounds up to whole four-beat bars, at least one: 3840 ticks is exactly 8 beats,
        // 3841 goes to 12, and tick 0 still gives 4; seconds follow at 0.5 s per beat.
        EXPECT_EQ (record.durationBeats, c.beats) << c.lastTick;
        EXPECT_EQ (record.duration, c.seconds) << c.lastTick;
    }

    // A track with no events and no tempo still gives one bar at the default 120 BPM.
    MidiFixture empty;
    empty.track (0);
    const auto record = analyse (empty);
    EXPECT_EQ (record.durationBeats, 4.0);
    EXPECT_EQ (record.duration, 2.0);
}

TEST_F (NoteAnalysis, SmpteTimingConvertsTicksToSeconds)
{
    MidiFixture midi;
    midi.setSmpteTimeFormat (25, 40); // 1000 ticks a second
    // At 1000 ticks a second, onsets at 0 and 10 ms group into a chord, and 67 at 5 s stands
    // alone.
    midi.track (0).note (1, 60, 100, 0, 10).note (1, 64, 100, 10, 10).note (1, 67, 100, 5000, 10);
    const auto record = analyse (midi);

    EXPECT_TRUE (record.containsChords);
    EXPECT_TRUE (record.containsSingleNotes);
    EXPECT_EQ (record.durationBeats, 12.0); // 5.01 s at 120 BPM
    // Timestamps print in seconds, so tick 5000 shows as 5.
    EXPECT_NE (log.str().find ("  timestamp=5 noteNumber=67"), std::string::npos);
}
} // namespace
