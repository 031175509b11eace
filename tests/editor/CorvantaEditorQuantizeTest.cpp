/*
 * Drives the editor's quantize box against a three-note file, with a player whose clock the test
 * sets by hand. Each test picks grids through the combo box with synchronous notification. It then
 * compares note-on times in the editor's preview sequence and in the player's playback sequence,
 * along with the selected id and the isQuantized flag. Times are checked in seconds at 120 BPM,
 * where one tick is 1/960 s. Further tests cover picking a grid during playback, runs that find no
 * readable file, and malformed files, where each note-on must still get a note-off no earlier than
 * itself.
 */
#include "EditorHarness.h"

#include "fixtures/MidiFixture.h"
#include "playback/QuantizeGrid.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
namespace
{
    // Collects note-on timestamps in sequence order and skips note-offs and other events, so the
    // tests compare only where notes start.
    std::vector<double> noteOnTimes (const juce::MidiMessageSequence& sequence)
    {
        std::vector<double> times;
        for (const auto* holder : sequence)
            if (holder->message.isNoteOn())
                times.push_back (holder->message.getTimeStamp());
        return times;
    }

    // ASSERT_EQ on the sizes returns before the loop, so a length mismatch never indexes past the
    // shorter vector; the index is streamed into each failure message.
    void expectTimes (const std::vector<double>& actual, const std::vector<double>& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1e-9) << i;
    }

    // Ticks at 480 per quarter note and 120 BPM, in seconds.
    double seconds (double ticks) { return ticks / 960.0; }

    struct QuantizingEditor : public ::testing::Test
    {
        QuantizingEditor()
        {
            file = h.addFile ("Groove.mid");
            // Three notes after 650 ticks of silence; 1/16 moves them to 600, 960 and 1440.
            MidiFixture midi;
            // A tempo of 500000 µs per quarter is 120 BPM; the preview shifts the notes to start
            // at 0, so unquantised they read 0, 360 and 800 ticks.
            midi.track (0).tempo (0, 500000).note (1, 60, 100, 650, 100).note (1, 62, 100, 1010, 100).note (1, 64, 100, 1450, 200);
            midi.writeTo (file);
            h.writeStores();
            // The player reads its time from now, so playback moves forward only when a test adds
            // to it.
            h.player->setClock ([this]
                                { return now; });
            editor = &h.open();
            // Stops the editor's own timer so no timer callback changes state between test steps.
            editor->stopTimer();
            editor->selectAndPreview (0);
        }

        // Synchronous notification runs the combo's change handler before choose returns, so the
        // next line already sees the result.
        void choose (int id) { editor->quantizeCombo.setSelectedId (id, juce::sendNotificationSync); }

        // Renders one 512-sample stereo block at the current clock and returns the MIDI messages
        // the player emitted in it.
        std::vector<juce::MidiMessage> block()
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            h.player->processBlock (buffer, midi);
            std::vector<juce::MidiMessage> messages;
            for (const auto metadata : midi)
                messages.push_back (metadata.getMessage());
            return messages;
        }

        EditorHarness h;
        juce::File file;
        CorvantaEditor* editor = nullptr;
        double now = 100.0;
    };
} // namespace

TEST_F (QuantizingEditor, TheBoxShowsEveryGridUnderItsHeading)
{
    juce::StringArray headings, items;
    for (juce::PopupMenu::MenuItemIterator it (*editor->quantizeCombo.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
        {
            headings.add (item.text);
            continue;
        }
        // An item with no grid is the off entry; it is recorded as id plus text so the last check
        // can read id 100.
        const auto* grid = QuantizeGrid::find (item.itemID);
        items.add (grid != nullptr ? juce::String (grid->name) : juce::String (item.itemID) + " " + item.text);
        EXPECT_EQ (item.text, grid != nullptr ? grid->name : "Quantize: Off");
    }
    EXPECT_EQ (headings, juce::StringArray ({ "Straight Notes", "Triplets", "1/16 Swing", "1/8 Swing", "Tuplets", "Mixed" }));
    // 34 counts every item except the headings, the off entry included.
    ASSERT_EQ (items.size(), 34);
    EXPECT_EQ (items[0], "100 Quantize: Off");
}

TEST_F (QuantizingEditor, AGridQuantisesTheFileAsReadAndOffGoesBack)
{
    const std::vector<double> unquantised { 0.0, seconds (360), seconds (800) };
    expectTimes (noteOnTimes (editor->previewSequence), unquantised);

    // On the 120-tick grid, 650 rounds to 600 (50 away, against 70 to 720), 1010 to 960 and 1450
    // to 1440.
    choose (5);
    EXPECT_TRUE (editor->isQuantized);
    // The silence before the first note stays.
    expectTimes (noteOnTimes (editor->previewSequence), { seconds (600), seconds (960), seconds (1440) });
    // The player gets the same quantised notes, not the file's.
    expectTimes (noteOnTimes (h.player->playbackSequence), noteOnTimes (editor->previewSequence));
    EXPECT_EQ (editor->noteViewer.sequence, &editor->previewSequence);
    EXPECT_DOUBLE_EQ (editor->previewLengthSeconds, editor->previewSequence.getEndTime());
    EXPECT_DOUBLE_EQ (editor->noteViewer.sequenceLength, editor->previewLengthSeconds);
    EXPECT_DOUBLE_EQ (h.player->sequenceLengthSeconds.load(), editor->previewLengthSeconds);
    EXPECT_EQ (h.player->loadedFilePath, file.getFullPathName());
    EXPECT_FALSE (h.player->isPlaying.load());

    // Each grid starts from the file: 1/8 then 1/4 is 1/4, not 1/4 of 1/8's 720.
    choose (4);
    // From the file, 650 on the 480-tick grid goes to 480 (170 away, against 310 to 960); from
    // 1/8's 720 it would sit exactly halfway between 480 and 960.
    choose (3);
    expectTimes (noteOnTimes (editor->previewSequence), { seconds (480), seconds (960), seconds (1440) });

    choose (100);
    EXPECT_FALSE (editor->isQuantized);
    EXPECT_EQ (editor->quantizeCombo.getSelectedId(), 100);
    expectTimes (noteOnTimes (editor->previewSequence), unquantised);
    expectTimes (noteOnTimes (h.player->playbackSequence), unquantised);

    // Another file's load clears the quantised state too.
    choose (5);
    // Loading the row again resets the box to Off and clears the flag.
    editor->selectAndPreview (0);
    EXPECT_FALSE (editor->isQuantized);
    EXPECT_EQ (editor->quantizeCombo.getSelectedId(), 100);
}

TEST_F (QuantizingEditor, RunsThatFindNothingToQuantiseChangeNothing)
{
    const auto notes = noteOnTimes (editor->previewSequence);
    const std::function<void()> spoil[] {
        [] {},
        [this]
        { file.deleteFile(); },
        [this]
        {
            // Bytes that open with a header chunk tag but do not form a readable file; sizeof also
            // counts the trailing null.
            const char garbage[] = "MThd\0\0\0\6 not MIDI";
            writeBytes (file, garbage, sizeof (garbage));
        },
        [this]
        {
            // The garbage file from the step before still sits at the path, so it is deleted
            // before the folder can be made there.
            file.deleteFile();
            file.createDirectory();
        },
        [this]
        { editor->catalogue.selectedFileIndex = -1; },
    };
    const char* what[] { "Off while unquantised", "a deleted file", "garbage", "a folder", "no previewed row" };

    // The spoils add up across iterations: the garbage step writes to the path that the previous
    // step deleted.
    for (size_t i = 0; i < std::size (spoil); ++i)
    {
        SCOPED_TRACE (what[i]);
        spoil[i]();
        // A reload would put the transpose back to 0.
        editor->transposeUpButton.onClick();
        ASSERT_EQ (editor->transposeSemitones, 1);

        // The first case picks Off while nothing is quantised; the others ask for the 1/16 grid on
        // a file or row that cannot be read.
        choose (i == 0 ? 100 : 5);
        EXPECT_FALSE (editor->isQuantized);
        EXPECT_EQ (editor->transposeSemitones, 1);
        expectTimes (noteOnTimes (editor->previewSequence), notes);
        expectTimes (noteOnTimes (h.player->playbackSequence), notes);

        // Resets the box silently so that the next pick of 5 is a change and notifies; the
        // transpose then goes back to 0.
        editor->quantizeCombo.setSelectedId (100, juce::dontSendNotification);
        editor->transposeDownButton.onClick();
    }
}

TEST_F (QuantizingEditor, WhilePlayingTheMusicGoesOnFromWhereItStood)
{
    editor->playButton.onClick();
    ASSERT_TRUE (editor->isPlaying);
    block();
    now += 0.45; // note 62 (at 0.375 s) sounds
    block();

    choose (5);
    EXPECT_TRUE (h.player->isPlaying.load());
    EXPECT_TRUE (editor->isPlaying);
    // 0.45 s after the first note, which stood at 650 ticks: 1.127 s of the quantised file.
    const double position = 0.45 + seconds (650);
    // Elapsed time counts the original leading silence of 650 ticks, not the quantised first note
    // at 600, so the position is 0.45 + 0.677 = 1.127 s.
    EXPECT_NEAR (now - h.player->playbackStartTime.load(), position, 1e-9);
    EXPECT_EQ (h.player->nextEventIndex.load(), h.player->playbackSequence.getNextIndexAtTime (position));

    // The held note ends, nothing played before the position sounds again, and the next note
    // comes on time.
    now += 0.01;
    // No note-on at or before the new position is sent again; the one note-off ends the note that
    // was held when the grid was picked.
    int noteOns = 0, noteOffs = 0;
    for (const auto& m : block())
    {
        noteOns += m.isNoteOn() ? 1 : 0;
        noteOffs += m.isNoteOff() ? 1 : 0;
    }
    EXPECT_EQ (noteOns, 0);
    EXPECT_EQ (noteOffs, 1);

    // Advances to 1440 ticks, which is 1.5 s, where quantised pitch 64 starts; exactly one
    // message, its note-on, comes out.
    now += seconds (1440) - position;
    const auto played = block();
    ASSERT_EQ (played.size(), 1u);
    EXPECT_TRUE (played[0].isNoteOn());
    EXPECT_EQ (played[0].getNoteNumber(), 64);

    // Another grid goes on in the same time, without a shift.
    const double before = now - h.player->playbackStartTime.load();
    choose (3);
    EXPECT_NEAR (now - h.player->playbackStartTime.load(), before, 1e-9);
}

TEST_F (QuantizingEditor, HostileFilesQuantiseWithoutStuckNotes)
{
    struct Case
    {
        const char* what;
        std::function<void (MidiFixture&)> build;
    };
    const Case cases[] {
        { "thousands of overlapping notes of one pitch",
          [] (MidiFixture& m)
          {
              // 3000 note-ons of pitch 60, one every 7 ticks, all before the 3000 note-offs that
              // begin at tick 30000.
              for (int i = 0; i < 3000; ++i)
                  m.track (0).noteOn (1, 60, 100, i * 7);
              for (int i = 0; i < 3000; ++i)
                  m.track (0).noteOff (1, 60, 30000 + i);
          } },
        { "note-offs without note-ons",
          [] (MidiFixture& m)
          {
              // Note-offs spread over 40 pitches with no note-ons; a second track carries the one
              // real note.
              for (int i = 0; i < 500; ++i)
                  m.track (0).noteOff (2, 40 + i % 40, i * 13);
              m.track (1).note (3, 70, 90, 61, 5);
          } },
        { "events at huge tick times",
          [] (MidiFixture& m)
          { m.track (0).note (1, 60, 100, 0, 10).note (1, 62, 100, 0x0fffff00, 100).event (juce::MidiMessage::controllerEvent (1, 7, 100), 0x0ffffff0); } },
        { "a time format of 0",
          [] (MidiFixture& m)
          { m.setTicksPerQuarter (0).track (0).note (1, 60, 100, 170, 10); } },
        { "thousands of tracks of tempo events alone",
          [] (MidiFixture& m)
          {
              // Each of 3000 tracks holds two tempo changes and no notes.
              for (int t = 0; t < 3000; ++t)
                  m.track (t).tempo (t % 5, 400000 + t).tempo (960 + t % 11, 600000 - t);
          } },
        { "a tempo map spread over many tracks, most of them without notes",
          [] (MidiFixture& m)
          {
              for (int t = 0; t < 100; ++t)
              {
                  for (int i = 0; i < 200; ++i)
                      m.track (t).tempo (i * 48 + t % 48, 400000 + (i * 37 + t * 11) % 200000);
                  if (t % 10 == 0)
                      m.track (t).note (1, 40 + t / 10, 100, 1000 + t * 13, 240);
              }
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MidiFixture midi;
        c.build (midi);
        // Overwrites the fixture file; the reload below also clears the quantised state of the
        // previous case.
        ASSERT_TRUE (midi.writeTo (file));
        editor->selectAndPreview (0);

        choose (29);
        ASSERT_TRUE (editor->isQuantized);
        // Every note-on in the quantised preview needs a matched note-off that is not earlier than
        // it.
        for (const auto* holder : editor->previewSequence)
        {
            if (holder->message.isNoteOn())
            {
                ASSERT_NE (holder->noteOffObject, nullptr);
                EXPECT_GE (holder->noteOffObject->message.getTimeStamp(), holder->message.getTimeStamp());
            }
        }
        EXPECT_GE (editor->previewLengthSeconds, 0.0);
        EXPECT_TRUE (std::isfinite (editor->previewLengthSeconds));
        EXPECT_EQ (h.player->playbackSequence.getNumEvents(), editor->previewSequence.getNumEvents());
        // A silent reset to Off, so the next case's pick of 29 differs from the current selection
        // and notifies.
        editor->quantizeCombo.setSelectedId (100, juce::dontSendNotification);
    }
}
} // namespace corvanta::test
