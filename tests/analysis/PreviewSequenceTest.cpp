/*
 * Writes small MIDI files into a temporary folder with MidiFixture and reads them back through
 * readPreviewSequence. The checks cover several cases: leading silence is cut so the first note
 * starts at 0 s, events from every track merge in time order, and lengthSeconds runs to the latest
 * event of any kind. bpm follows the tempo event read last. Unreadable or empty files still give a
 * preview, with no events, 1 s and 120 BPM, while a missing path or a folder gives no value at
 * all.
 */
#include "analysis/PreviewSequence.h"
#include "fixtures/MidiFixture.h"
#include "fixtures/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvanta::test
{
TEST (PreviewSequenceTest, LeadingSilenceGoesAndEarlierEventsMoveToZero)
{
    ScopedTempFolder temp ("corvanta-preview");
    MidiFixture midi;
    // The note lasts 480 ticks, a quarter of the 1920 ticks before it, so 0.5 s. With the 2.0 s
    // before it cut, lengthSeconds should be 0.5.
    midi.track (0).tempo (0, 500000).program (1, 5, 0).note (1, 60, 100, 1920, 480); // first note at 2.0 s
    const auto file = temp.folder.getChildFile ("late.mid");
    ASSERT_TRUE (midi.writeTo (file));

    const auto preview = readPreviewSequence (file);
    ASSERT_TRUE (preview.has_value());
    const auto& sequence = preview->sequence;
    int firstNote = 0;
    // Counts the events that come ahead of the first note-on.
    while (firstNote < sequence.getNumEvents() && ! sequence.getEventPointer (firstNote)->message.isNoteOn())
        ++firstNote;
    ASSERT_EQ (firstNote, 2); // tempo and program change before it
    // The bound includes the note itself. The tempo event and the program change come before the
    // note, and they are moved to 0 s rather than dropped.
    for (int i = 0; i <= firstNote; ++i)
        EXPECT_DOUBLE_EQ (sequence.getEventTime (i), 0.0) << i;
    EXPECT_NEAR (preview->lengthSeconds, 0.5, 1e-9);
    // 500000 µs per quarter is 0.5 s a beat, and 60 / 0.5 gives 120 BPM.
    EXPECT_NEAR (preview->bpm, 120.0, 1e-9);
}

TEST (PreviewSequenceTest, TracksMergeInTimeOrderAndTheLastTrackTempoWins)
{
    ScopedTempFolder temp ("corvanta-preview");
    MidiFixture midi;
    // 600000 µs gives 100 BPM and track 2's 400000 µs gives 150 BPM. Both come at tick 0, so the
    // expected 150 shows that the later track's tempo wins.
    midi.track (0).tempo (0, 600000).note (1, 60, 100, 0, 480);
    midi.track (1).note (2, 64, 100, 0, 960);
    midi.track (2).tempo (0, 400000).note (3, 67, 100, 240, 240);
    const auto file = temp.folder.getChildFile ("three.mid");
    ASSERT_TRUE (midi.writeTo (file));

    const auto preview = readPreviewSequence (file);
    ASSERT_TRUE (preview.has_value());
    EXPECT_NEAR (preview->bpm, 150.0, 1e-9);
    EXPECT_EQ (countNoteOns (preview->sequence), 3);
    // Times must never decrease across the merged sequence.
    for (int i = 1; i < preview->sequence.getNumEvents(); ++i)
        EXPECT_LE (preview->sequence.getEventTime (i - 1), preview->sequence.getEventTime (i));
    int tempoEvents = 0;
    for (const auto* event : preview->sequence)
        tempoEvents += event->message.isTempoMetaEvent() ? 1 : 0;
    // bpm uses only one tempo, but both tempo events stay in the sequence.
    EXPECT_EQ (tempoEvents, 2); // every track's events are merged in
}

TEST (PreviewSequenceTest, LengthIsTheLatestEventOfAnyKind)
{
    ScopedTempFolder temp ("corvanta-preview");
    MidiFixture midi;
    // The note ends at 480 ticks (0.5 s), and the controller at 1920 ticks (2.0 s) comes after it.
    // So the controller, not the note, sets the length; nothing is cut, because the note starts at
    // 0.
    midi.track (0).tempo (0, 500000).note (1, 60, 100, 0, 480).event (juce::MidiMessage::controllerEvent (1, 64, 0), 1920);
    const auto file = temp.folder.getChildFile ("pedal.mid");
    ASSERT_TRUE (midi.writeTo (file));

    const auto preview = readPreviewSequence (file);
    ASSERT_TRUE (preview.has_value());
    EXPECT_NEAR (preview->lengthSeconds, 2.0, 1e-9);
}

TEST (PreviewSequenceTest, BadFilesGiveNothingOrAnEmptyPreview)
{
    ScopedTempFolder temp ("corvanta-preview");
    const auto garbage = temp.folder.getChildFile ("garbage.mid");
    // Starts with the MIDI header tag, but no valid header follows.
    const char bytes[] = "MThd this is not a MIDI file at all";
    ASSERT_TRUE (writeBytes (garbage, bytes, sizeof (bytes)));
    const auto empty = temp.folder.getChildFile ("empty.mid");
    ASSERT_TRUE (writeBytes (empty, "", 0));
    MidiFixture zeroTempo;
    // A tempo of 0 µs per quarter would divide to an infinite BPM. The test only asks that the
    // reported bpm be finite.
    zeroTempo.track (0).event (juce::MidiMessage::tempoMetaEvent (0), 0).note (1, 60, 100, 0, 480);
    const auto zero = temp.folder.getChildFile ("zero-tempo.mid");
    ASSERT_TRUE (zeroTempo.writeTo (zero));

    for (const auto& file : { garbage, empty })
    {
        const auto preview = readPreviewSequence (file);
        // A file that exists but cannot be parsed still gives a value.
        ASSERT_TRUE (preview.has_value()) << file.getFileName();
        EXPECT_EQ (preview->sequence.getNumEvents(), 0);
        EXPECT_DOUBLE_EQ (preview->lengthSeconds, 1.0);
        EXPECT_DOUBLE_EQ (preview->bpm, 120.0);
    }

    // A path with no file behind it, and a folder, give no value at all.
    EXPECT_FALSE (readPreviewSequence (temp.folder.getChildFile ("missing.mid")).has_value());
    EXPECT_FALSE (readPreviewSequence (temp.folder).has_value());

    const auto zeroPreview = readPreviewSequence (zero);
    ASSERT_TRUE (zeroPreview.has_value());
    EXPECT_TRUE (std::isfinite (zeroPreview->bpm));
}
} // namespace corvanta::test
