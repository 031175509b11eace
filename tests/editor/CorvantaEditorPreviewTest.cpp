/*
 * Tests the editor's direct preview path and its display timer, using two default fixture files of
 * four notes each. Here selectAndPreview takes effect within the call, so most checks follow it
 * without pumping. drumModeCallback is replaced so every drum-mode decision is recorded in order.
 * The timer tests stop the editor's timer and call timerCallback by hand with set player fields.
 * The CorvantaEditorPlayerState tests cover an editor built over a player that already holds a
 * sequence, and a library added while the editor is open.
 */
#include "EditorHarness.h"

#include "fixtures/MidiFixture.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
namespace
{
    class PreviewingEditor : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            first = h.addFile ("alpha.mid");
            second = h.addFile ("bravo.mid");
            h.writeStores();
            editor = &h.open();
            ASSERT_EQ (h.rows(), 2);
            // Set after h.open(), so the start-up preview is not recorded and drumModes starts
            // empty.
            editor->drumModeCallback = [this] (bool drums)
            { drumModes.push_back (drums); };
        }

        int rowOf (const juce::File& file) const
        {
            for (int row = 0; row < h.rows(); ++row)
                if (h.pathOfRow (row) == file.getFullPathName())
                    return row;
            return -1;
        }

        EditorHarness h;
        CorvantaEditor* editor = nullptr;
        juce::File first, second;
        std::vector<bool> drumModes;
    };
} // namespace

TEST_F (PreviewingEditor, StartUpLoadsTheFirstRowWithoutPlaying)
{
    EXPECT_TRUE (editor->fileLoaded);
    EXPECT_EQ (h.player->loadedFilePath, h.pathOfRow (0));
    EXPECT_FALSE (h.player->isPlaying);
    EXPECT_EQ (editor->dragToDAWButton.filePath, h.pathOfRow (0));
    EXPECT_EQ (editor->noteViewer.sequence, &editor->previewSequence);
    EXPECT_EQ (countNoteOns (editor->previewSequence), 4);
}

TEST_F (PreviewingEditor, PreviewMovesTheFileToTheFrontAndResetsTheControls)
{
    // The transpose and velocity are changed first, so the preview can be seen resetting them.
    editor->transposeUpButton.onClick();
    editor->velocitySlider.setValue (150.0, juce::sendNotificationSync);
    const int row = rowOf (second);

    editor->selectAndPreview (row);
    h.pump (50);

    ASSERT_FALSE (editor->catalogue.recentlyPlayed.empty());
    EXPECT_EQ (editor->catalogue.recentlyPlayed.front(), second.getFullPathName());
    EXPECT_EQ (editor->catalogue.selectedFileIndex, row);
    EXPECT_EQ (editor->fileList->getSelectedRow(), row);
    EXPECT_EQ (editor->dragToDAWButton.filePath, second.getFullPathName());
    EXPECT_EQ (h.player->loadedFilePath, second.getFullPathName());
    EXPECT_EQ (editor->transposeSemitones, 0);
    // A transpose of 0 shows as combo id 4, and a velocity of 100 maps to a player scale of 1.0.
    EXPECT_EQ (editor->transposeCombo.getSelectedId(), 4);
    EXPECT_EQ (h.player->transposeSemitones.load(), 0);
    EXPECT_EQ (editor->velocitySlider.getValue(), 100.0);
    EXPECT_FLOAT_EQ (h.player->velocityScale.load(), 1.0f);
    EXPECT_EQ (editor->quantizeCombo.getSelectedId(), 100);
    // One decision for the one preview, and it is false for a plain file.
    EXPECT_EQ (drumModes, std::vector<bool> { false });

    const auto recent = h.home.storeFolder().getChildFile ("recently_played.txt").loadFileAsString();
    // The recently played store puts the newest path first, ending with CRLF.
    EXPECT_TRUE (recent.startsWith (second.getFullPathName() + "\r\n"));
    const auto ui = juce::JSON::parse (h.home.storeFolder().getChildFile ("uistate.json").loadFileAsString());
    EXPECT_EQ (ui["selectedFilePath"].toString(), second.getFullPathName());
}

TEST_F (PreviewingEditor, ANewSelectionWhilePlayingPlaysAtOnceAndWhileStoppedStaysSilent)
{
    editor->playButton.triggerClick();
    h.pump (20);
    ASSERT_TRUE (h.player->isPlaying);

    editor->selectAndPreview (rowOf (second));
    // No pump is needed: a selection made while playing starts playing within the call.
    EXPECT_TRUE (h.player->isPlaying);
    EXPECT_EQ (h.player->loadedFilePath, second.getFullPathName());

    editor->playButton.triggerClick();
    h.pump (20);
    editor->selectAndPreview (rowOf (first));
    EXPECT_FALSE (h.player->isPlaying);
    EXPECT_EQ (h.player->loadedFilePath, first.getFullPathName());
}

TEST_F (PreviewingEditor, AMissingFileKeepsThePreviousPreview)
{
    editor->selectAndPreview (rowOf (first));
    const auto eventsBefore = editor->previewSequence.getNumEvents();
    editor->transposeUpButton.onClick();
    ASSERT_TRUE (second.deleteFile());

    // The deleted file still counts as previewed: it heads recently played, the transpose resets
    // and the drum callback fires, making two calls in all, while the player and the preview keep
    // the first file.
    editor->selectAndPreview (rowOf (second));

    EXPECT_EQ (h.player->loadedFilePath, first.getFullPathName());
    EXPECT_EQ (editor->previewSequence.getNumEvents(), eventsBefore);
    EXPECT_EQ (editor->noteViewer.sequence, &editor->previewSequence);
    EXPECT_TRUE (editor->fileLoaded);
    ASSERT_FALSE (editor->catalogue.recentlyPlayed.empty());
    EXPECT_EQ (editor->catalogue.recentlyPlayed.front(), second.getFullPathName());
    EXPECT_EQ (editor->transposeSemitones, 0);
    EXPECT_EQ (drumModes.size(), 2u);
}

TEST_F (PreviewingEditor, AFileThatDoesNotParsePlaysAnEmptyPreview)
{
    const char bytes[] = "not midi";
    ASSERT_TRUE (writeBytes (second, bytes, sizeof (bytes)));

    editor->selectAndPreview (rowOf (second));

    EXPECT_TRUE (editor->fileLoaded);
    EXPECT_EQ (h.player->loadedFilePath, second.getFullPathName());
    EXPECT_EQ (editor->previewSequence.getNumEvents(), 0);
    // An empty preview falls back to a length of 1.0 s and 120 bpm.
    EXPECT_DOUBLE_EQ (editor->previewLengthSeconds, 1.0);
    EXPECT_DOUBLE_EQ (editor->previewBpm, 120.0);
}

TEST_F (PreviewingEditor, DrumWordsChooseTheDrumEngine)
{
    const auto drums = h.libraryFolder.getChildFile ("perc_loop.mid");
    ASSERT_TRUE (first.copyFileTo (drums));
    editor->catalogue.filteredFiles[0].fullPath = drums.getFullPathName();
    editor->catalogue.filteredFiles[0].fileName = drums.getFileName();
    editor->catalogue.filteredFiles[1].tags = { "Drumline" };

    editor->selectAndPreview (0);
    editor->selectAndPreview (1);
    // The name perc_loop gives true, while the row tagged Drumline gives false.
    EXPECT_EQ (drumModes, (std::vector<bool> { true, false }));
}

TEST_F (PreviewingEditor, PreviewingTheSelectedRowAgainReloadsWithoutReselecting)
{
    const int row = rowOf (first);
    editor->selectAndPreview (rowOf (second));
    editor->selectAndPreview (row);
    // The player is pointed elsewhere, so reloading the same row must load the file again rather
    // than keep the current state.
    h.player->loadPlaybackSequence ({}, 1.0, 120.0, "elsewhere");

    editor->selectAndPreview (row);

    EXPECT_EQ (h.player->loadedFilePath, first.getFullPathName());
    EXPECT_EQ (editor->fileList->getSelectedRow(), row);
    ASSERT_FALSE (editor->catalogue.recentlyPlayed.empty());
    EXPECT_EQ (editor->catalogue.recentlyPlayed.front(), first.getFullPathName());
    // Three previews make three drum decisions, including the repeated row.
    EXPECT_EQ (drumModes.size(), 3u);
}

TEST_F (PreviewingEditor, RowsOutsideTheListPreviewNothing)
{
    editor->catalogue.recentlyPlayed.clear();
    // -1 is below the list and 2 is one past its last row, so neither previews nor records
    // anything.
    editor->selectAndPreview (-1);
    editor->selectAndPreview (2);
    EXPECT_TRUE (editor->catalogue.recentlyPlayed.empty());
    EXPECT_TRUE (drumModes.empty());
}

//==============================================================================
TEST_F (PreviewingEditor, TimerShowsThePlayerPositionLessOneAndAHalfBlocks)
{
    editor->stopTimer();
    editor->isPlaying = true;
    editor->previewLengthSeconds = 2.0;
    h.player->currentSampleRate = 44100.0;
    h.player->currentBlockSize = 512;

    struct Case
    {
        double playerPosition, sampleRate, length;
        double shown;
    };
    // 1.5 blocks of 512 samples at 44100 Hz is about 0.01741 s. Shown positions are fractions of
    // the length, so with length 2.0 the lag is halved: 0.5 shows as about 0.4913. Below zero the
    // result clamps to 0.0, a sample rate of 0 subtracts nothing, and a length of 0 or less
    // subtracts the whole lag.
    const double lag = 512 * 1.5 / 44100.0;
    const Case cases[] {
        { 0.5, 44100.0, 2.0, 0.5 - lag / 2.0 },
        { 0.001, 44100.0, 2.0, 0.0 },
        { 0.5, 0.0, 2.0, 0.5 },
        { 0.5, 44100.0, 0.0, 0.5 - lag },
        { 0.25, 44100.0, -1.0, 0.25 - lag },
    };

    for (const auto& c : cases)
    {
        h.player->playbackPosition = c.playerPosition;
        h.player->currentSampleRate = c.sampleRate;
        editor->previewLengthSeconds = c.length;
        editor->timerCallback();
        EXPECT_NEAR (editor->noteViewer.playPosition, c.shown, 1e-12) << c.playerPosition << " " << c.sampleRate << " " << c.length;
        EXPECT_NEAR (editor->previewProgress, c.shown, 1e-12);
    }

    // Past the end, and while stopped, the display keeps its last state.
    const double last = editor->noteViewer.playPosition;
    h.player->playbackPosition = 1.5;
    editor->timerCallback();
    EXPECT_EQ (editor->noteViewer.playPosition, last);

    editor->isPlaying = false;
    h.player->playbackPosition = 0.75;
    editor->timerCallback();
    EXPECT_EQ (editor->noteViewer.playPosition, last);
}

TEST_F (PreviewingEditor, TimerShowsTheSoundingNotesAndAdvancesTheSpinner)
{
    editor->stopTimer();
    editor->isPlaying = true;
    h.player->playbackPosition = 0.3;
    {
        const std::lock_guard<std::mutex> lock (h.player->activeNotesLock);
        // The viewer receives the third value of each entry, in order.
        h.player->activeNotes = { { 1, 60, 72 }, { 2, 64, 76 } };
    }

    const int phase = editor->spinnerPhase;
    editor->timerCallback();
    EXPECT_EQ (editor->noteViewer.activeNotes, (std::vector<int> { 72, 76 }));
    EXPECT_EQ (editor->spinnerPhase, (phase + 1) % 8);

    // The phase counts modulo 8, so eight more calls bring it back to the same value.
    for (int i = 0; i < 8; ++i)
        editor->timerCallback();
    EXPECT_EQ (editor->spinnerPhase, (phase + 1) % 8);
}

TEST_F (PreviewingEditor, TimerLeavesAnEmptyPreviewAlone)
{
    const char bytes[] = "not midi";
    ASSERT_TRUE (writeBytes (second, bytes, sizeof (bytes)));
    editor->selectAndPreview (rowOf (second));
    editor->stopTimer();
    editor->isPlaying = true;
    // The unparsable file gives an empty preview, so the timer must leave this preset position
    // untouched.
    editor->noteViewer.playPosition = 0.125;
    h.player->playbackPosition = 0.5;

    editor->timerCallback();
    EXPECT_EQ (editor->noteViewer.playPosition, 0.125);
}
} // namespace corvanta::test

namespace corvanta::test
{
TEST (CorvantaEditorPlayerState, ANewEditorTakesOverWhatThePlayerHolds)
{
    EditorHarness h;
    const auto first = h.addFile ("alpha.mid");
    const auto second = h.addFile ("bravo.mid");
    h.writeStores();

    juce::MidiMessageSequence sequence;
    sequence.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    sequence.addEvent (juce::MidiMessage::noteOff (1, 60), 3.0);
    h.player->loadPlaybackSequence (sequence, 3.0, 96.0, second.getFullPathName());
    h.player->isPlaying = true;
    h.player->playbackPosition = 0.25;

    // The check runs before any pump, so the position is taken over in the constructor itself.
    h.editor = std::make_unique<CorvantaEditor> (*h.player);
    auto& editor = *h.editor;
    EXPECT_DOUBLE_EQ (editor.noteViewer.playPosition, 0.25);
    h.pump();

    EXPECT_TRUE (editor.isPlaying);
    EXPECT_EQ (editor.playButton.getButtonText(), juce::String::fromUTF8 ("\xe2\x8f\xb8"));
    ASSERT_GE (editor.catalogue.selectedFileIndex, 0);
    EXPECT_EQ (h.pathOfRow (editor.catalogue.selectedFileIndex), second.getFullPathName());
    EXPECT_EQ (editor.fileList->getSelectedRow(), editor.catalogue.selectedFileIndex);
    EXPECT_EQ (editor.dragToDAWButton.filePath, second.getFullPathName());
    EXPECT_TRUE (editor.fileLoaded);
    EXPECT_DOUBLE_EQ (editor.previewLengthSeconds, 3.0);
    EXPECT_DOUBLE_EQ (editor.previewBpm, 96.0);
    // The roll shows the player's own sequence, while the preview holds a copy with the note-off
    // matched to its note-on.
    EXPECT_EQ (editor.noteViewer.sequence, &h.player->playbackSequence);
    EXPECT_EQ (editor.previewSequence.getNumEvents(), 2);
    EXPECT_EQ (editor.previewSequence.getIndexOfMatchingKeyUp (0), 1);
    // Nothing was read again and nothing restarted.
    EXPECT_EQ (h.player->loadedFilePath, second.getFullPathName());
    EXPECT_TRUE (h.player->isPlaying);
    // Nothing was previewed, so recently played stays empty.
    EXPECT_TRUE (editor.catalogue.recentlyPlayed.empty());
}

TEST (CorvantaEditorPlayerState, AnAddedLibraryIsWalkedListedLoadedAndAnalysed)
{
    EditorHarness h;
    auto& editor = h.open();
    ASSERT_EQ (h.rows(), 0);

    for (int i = 0; i < 30; ++i)
        MidiFixture::writeMelody (h.libraryFolder.getChildFile ("Part " + juce::String (i % 3)).getChildFile ("A Minor Melody " + juce::String (i) + ".mid"), { 57, 60, 64, 69 });
    editor.catalogue.addLibraryFolder (h.libraryFolder);

    // Pumps in 25 ms steps, up to 1200 of them (30 s), until all rows are listed and analysis is
    // done.
    for (int tick = 0; tick < 1200 && ! (h.rows() == 30 && editor.catalogue.analysisQueue.empty()); ++tick)
        h.pump (25);

    ASSERT_EQ (h.rows(), 30);
    EXPECT_EQ (editor.fileCountLabel.getText(), "30 files");
    EXPECT_TRUE (editor.catalogue.analysisQueue.empty());
    EXPECT_TRUE (editor.fileLoaded);
    ASSERT_TRUE (juce::isPositiveAndBelow (editor.catalogue.selectedFileIndex, h.rows()));
    EXPECT_EQ (h.player->loadedFilePath, h.pathOfRow (editor.catalogue.selectedFileIndex));
    EXPECT_GT (editor.keyFilterCombo.getNumItems(), 1);
    EXPECT_GT (editor.tagFilterCombo.getNumItems(), 1);
    editor.catalogue.waitForStoreWrites();
    EXPECT_TRUE (h.home.storeFolder().getChildFile ("filecache.json").existsAsFile());
    EXPECT_EQ (editor.libraryList.getModel()->getNumRows(), 4);

    // Refresh walks the library again while its file stays previewed.
    const auto previewed = h.player->loadedFilePath;
    const auto* shown = editor.noteViewer.sequence;
    const auto eventsShown = editor.previewSequence.getNumEvents();
    // The editor and player state is captured before this call, so it can be checked as unchanged
    // after the rescan.
    editor.catalogue.libraryMenuCallback (2, 0);
    // The roll already showed the editor's copy of the player's file: nothing is copied again.
    EXPECT_EQ (editor.noteViewer.sequence, shown);
    EXPECT_EQ (editor.previewSequence.getNumEvents(), eventsShown);
    // Waits for the rescan to end, then pumps a further 100 ms before checking that the same file
    // is still loaded and selected.
    for (int tick = 0; tick < 1200 && editor.catalogue.isScanning; ++tick)
        h.pump (25);
    h.pump (100);
    ASSERT_EQ (h.rows(), 30);
    EXPECT_EQ (h.player->loadedFilePath, previewed);
    ASSERT_TRUE (juce::isPositiveAndBelow (editor.catalogue.selectedFileIndex, h.rows()));
    EXPECT_EQ (h.pathOfRow (editor.catalogue.selectedFileIndex), previewed);
}
} // namespace corvanta::test
