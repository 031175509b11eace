/*
 * Drives the editor's input handlers (arrow and Return keys, the previous, play and next buttons,
 * the sort, transpose and velocity controls, the search box, seeking in the note viewer and the
 * add-library chooser folder) and checks the editor's fields, the harness's player and the saved
 * UI state. Most tests use the EditorWithFiles fixture, which opens the editor over four
 * catalogued files. Each case gets a known selection through selectOnly. Because selectOnly
 * empties recentlyPlayed afterwards, previewed() then reports only the file the handler under test
 * loaded. Clicks sent with triggerClick go through the message queue, so those tests pump the
 * harness before checking.
 */
#include "EditorHarness.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
namespace
{
    /** An editor over a library of four catalogued files. */
    class EditorWithFiles : public ::testing::Test
    {
    protected:
        // Adds the four files and writes the stores before opening, so the editor starts with them
        // listed. The ASSERT stops the test in SetUp if the list does not show four rows.
        void SetUp() override
        {
            for (auto name : { "alpha.mid", "bravo.mid", "charlie.mid", "delta.mid" })
                h.addFile (name);
            h.writeStores();
            editor = &h.open();
            ASSERT_EQ (h.rows(), 4);
        }

        // Returns an empty string when nothing was previewed, so a case that expected a row fails
        // on the path comparison instead of reading an empty list. After selectOnly clears the
        // list, the front is the only preview the handler made.
        juce::String previewed() const { return editor->catalogue.recentlyPlayed.empty() ? juce::String() : editor->catalogue.recentlyPlayed.front(); }

        // A negative row means no selection at all. Any other row goes through selectAndPreview,
        // which itself previews that row. That is why recentlyPlayed is cleared afterwards: it
        // keeps this preview out of the check.
        void selectOnly (int row)
        {
            if (row < 0)
                editor->fileList->deselectAllRows();
            else
                editor->selectAndPreview (row);
            editor->catalogue.recentlyPlayed.clear();
        }

        EditorHarness h;
        // Points at the editor owned by h. It is set in SetUp and stays valid for the whole test.
        CorvantaEditor* editor = nullptr;
    };

    // Default-constructed, so no modifier flag is set and the key presses below are plain.
    const juce::ModifierKeys noMods;
} // namespace

TEST_F (EditorWithFiles, ArrowKeysMoveThePreviewAndStopAtTheEnds)
{
    struct Case
    {
        int selected, key, expectedRow;
    };
    // Each case gives the starting selection (-1 for none), the key, and the row that must end up
    // selected and previewed. Down with nothing selected goes to row 0, and so does Up with
    // nothing selected, not the last row. At either end the selection stays put: Down on row 3 of
    // four leaves row 3, yet the key is still consumed and row 3 is previewed again.
    const Case cases[] {
        { -1, juce::KeyPress::downKey, 0 },
        { 0, juce::KeyPress::downKey, 1 },
        { 3, juce::KeyPress::downKey, 3 },
        { -1, juce::KeyPress::upKey, 0 },
        { 0, juce::KeyPress::upKey, 0 },
        { 2, juce::KeyPress::upKey, 1 },
    };

    for (const auto& c : cases)
    {
        selectOnly (c.selected);
        // Every arrow press here must be consumed. The streamed values name the failing case.
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress (c.key, noMods, 0))) << c.selected;
        EXPECT_EQ (previewed(), h.pathOfRow (c.expectedRow)) << c.selected << " key " << c.key;
        EXPECT_EQ (editor->fileList->getSelectedRow(), c.expectedRow);
        // Moving the selection previews the file without starting playback.
        EXPECT_FALSE (editor->isPlaying);
    }
}

TEST_F (EditorWithFiles, KeysWithAModifierAreNotConsumed)
{
    // All four modifiers are tried with each of Return, Up and Down. None may be consumed, preview
    // a file or start playback, even with row 1 selected.
    const juce::ModifierKeys modifiers[] { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier, juce::ModifierKeys::commandModifier };

    for (auto key : { juce::KeyPress::returnKey, juce::KeyPress::upKey, juce::KeyPress::downKey })
    {
        for (const auto& mods : modifiers)
        {
            selectOnly (1);
            EXPECT_FALSE (editor->keyPressed (juce::KeyPress (key, mods, 0))) << key;
            EXPECT_TRUE (editor->catalogue.recentlyPlayed.empty());
            EXPECT_FALSE (editor->isPlaying);
        }
    }

    // A plain letter key is not consumed either.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('a', noMods, 'a')));
}

TEST_F (EditorWithFiles, ReturnPlaysTheSelectedRowAndNeedsASelection)
{
    selectOnly (-1);
    // Return needs a selected row: with none it is not consumed and nothing plays.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, noMods, 0)));
    EXPECT_FALSE (editor->isPlaying);

    selectOnly (2);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, noMods, 0)));
    EXPECT_EQ (previewed(), h.pathOfRow (2));
    EXPECT_TRUE (editor->isPlaying);
    EXPECT_TRUE (h.player->isPlaying);
    // While playing, the play button shows a different label from the one it gets back on stop in
    // StopThenPlayRestartsAtTheFirstNote.
    EXPECT_EQ (editor->playButton.getButtonText(), juce::String::fromUTF8 ("\xe2\x8f\xb8"));
    EXPECT_EQ (h.player->loadedFilePath, h.pathOfRow (2));
}

TEST_F (EditorWithFiles, PreviousAndNextWrapAround)
{
    struct Case
    {
        int selected;
        bool next;
        int expectedRow;
    };
    // Previous from row 0 wraps to row 3, and next from row 3 wraps to row 0. With nothing
    // selected, previous starts at the last row and next at the first. Unlike Return, these
    // buttons only preview.
    const Case cases[] {
        { 0, false, 3 },
        { -1, false, 3 },
        { 2, false, 1 },
        { 3, true, 0 },
        { -1, true, 0 },
        { 1, true, 2 },
    };

    for (const auto& c : cases)
    {
        selectOnly (c.selected);
        (c.next ? editor->nextButton : editor->prevButton).triggerClick();
        // triggerClick posts the click, so the handler runs only once the queue is pumped.
        h.pump (20);
        EXPECT_EQ (previewed(), h.pathOfRow (c.expectedRow)) << c.selected << (c.next ? " next" : " previous");
        EXPECT_FALSE (editor->isPlaying);
    }
}

TEST (CorvantaEditorHandlers, EmptyListConsumesNoKeyAndTrackButtonsDoNothing)
{
    EditorHarness h;
    auto& editor = h.open();
    ASSERT_EQ (h.rows(), 0);

    // With no rows, the arrows and Return are not consumed, and previous and next preview nothing.
    for (auto key : { juce::KeyPress::returnKey, juce::KeyPress::upKey, juce::KeyPress::downKey })
        EXPECT_FALSE (editor.keyPressed (juce::KeyPress (key, noMods, 0)));

    editor.prevButton.triggerClick();
    editor.nextButton.triggerClick();
    h.pump (20);
    EXPECT_TRUE (editor.catalogue.recentlyPlayed.empty());

    // Play still switches over and tells the player, which has nothing to play.
    editor.playButton.triggerClick();
    h.pump (20);
    EXPECT_TRUE (editor.isPlaying);
    EXPECT_TRUE (h.player->isPlaying);
}

TEST_F (EditorWithFiles, StopThenPlayRestartsAtTheFirstNote)
{
    // Replaces the player's clock with one that reads this local, so start times can be set and
    // checked exactly.
    double now = 100.0;
    h.player->setClock ([&now]
                        { return now; });

    editor->playButton.triggerClick();
    h.pump (20);
    EXPECT_TRUE (editor->isPlaying);
    EXPECT_TRUE (h.player->isPlaying);

    editor->playButton.triggerClick();
    h.pump (20);
    EXPECT_FALSE (editor->isPlaying);
    EXPECT_FALSE (h.player->isPlaying);
    // Stopping asks the player to silence sounding notes and puts the play label back.
    EXPECT_TRUE (h.player->needsAllNotesOff);
    EXPECT_EQ (editor->playButton.getButtonText(), juce::String::fromUTF8 ("\xe2\x96\xb6"));

    // Writes stale values as if playback had run on. The next play must reset the event index to 0
    // and the start time to the clock's 250.
    h.player->playbackStartTime = 0.0;
    h.player->nextEventIndex = 5;
    now = 250.0;
    editor->playButton.triggerClick();
    h.pump (20);
    EXPECT_TRUE (h.player->isPlaying);
    EXPECT_EQ (h.player->nextEventIndex.load(), 0);
    EXPECT_DOUBLE_EQ (h.player->playbackStartTime.load(), 250.0);
}

TEST_F (EditorWithFiles, PlayWithNothingLoadedPreviewsTheFirstRow)
{
    // A fresh editor whose stores name no file: the first filter run already loads row 0,
    // so take the preview away to reach the play button's own rule.
    editor->fileLoaded = false;
    editor->catalogue.recentlyPlayed.clear();
    editor->playButton.triggerClick();
    h.pump (20);
    EXPECT_EQ (previewed(), h.pathOfRow (0));
    EXPECT_TRUE (h.player->isPlaying);
}

TEST_F (EditorWithFiles, SortDirectionTogglesOnlyWhenTheSameIdRunsAgain)
{
    // Id 1 is the startup sort, recorded as the last one run.
    ASSERT_EQ (editor->lastSortId, 1);

    // A different id sorts ascending without toggling. With id 3, alpha.mid comes first.
    editor->sortCombo.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (editor->lastSortId, 3);
    EXPECT_TRUE (editor->sortAscending);
    EXPECT_EQ (editor->catalogue.filteredFiles.front().fileName, "alpha.mid");

    // Selecting the shown item in code is no change: no handler, no toggle.
    editor->sortCombo.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (editor->sortAscending);

    // Picking it again from the box's list reverses the order.
    editor->sortCombo.itemPicked (3);
    EXPECT_FALSE (editor->sortAscending);
    EXPECT_EQ (editor->catalogue.filteredFiles.front().fileName, "delta.mid");

    editor->sortCombo.itemPicked (3);
    EXPECT_TRUE (editor->sortAscending);
    EXPECT_EQ (editor->catalogue.filteredFiles.front().fileName, "alpha.mid");

    // Id 0 leaves the direction unchanged.
    editor->sortCombo.itemPicked (0);
    EXPECT_TRUE (editor->sortAscending);

    // A different id picked from the list sorts ascending again. After pumping, the new id is
    // saved to uistate.json as sortOption.
    editor->sortCombo.itemPicked (2);
    h.pump (20);
    EXPECT_EQ (editor->lastSortId, 2);
    EXPECT_TRUE (editor->sortAscending);

    const auto ui = juce::JSON::parse (h.home.storeFolder().getChildFile ("uistate.json").loadFileAsString());
    EXPECT_EQ ((int) ui["sortOption"], 2);
}

TEST_F (EditorWithFiles, TransposeButtonsStopAt36AndThePlayerAt24)
{
    // Forty clicks overshoot the top, so the value must stop at 36 and select the +36 preset (id
    // 1). The player's value is held within ±24.
    for (int i = 0; i < 40; ++i)
        editor->transposeUpButton.triggerClick();
    h.pump (50);
    EXPECT_EQ (editor->transposeSemitones, 36);
    EXPECT_EQ (editor->transposeCombo.getSelectedId(), 1);
    EXPECT_EQ (editor->transposeCombo.getText(), "+36");
    EXPECT_EQ (h.player->transposeSemitones.load(), 24);

    // Eighty clicks take the value from +36 down past -36, where it stops too.
    for (int i = 0; i < 80; ++i)
        editor->transposeDownButton.triggerClick();
    h.pump (50);
    EXPECT_EQ (editor->transposeSemitones, -36);
    EXPECT_EQ (editor->transposeCombo.getText(), "-36");
    EXPECT_EQ (h.player->transposeSemitones.load(), -24);
}

TEST_F (EditorWithFiles, TransposeStepsShowTheirValueAsText)
{
    struct Case
    {
        int steps;
        const char* text;
        int selectedId;
        int played;
    };
    // Each case gives the number of clicks, the combo's text, the selected preset id (0 for none)
    // and the value the player gets. A count that equals a preset, such as 12, selects it (id 3)
    // and shows its plain text. Other counts show a signed number with " st" and no selection.
    // Player values are clamped, so 25 gives 24 and -30 gives -24.
    const Case cases[] {
        { 5, "+5 st", 0, 5 },
        { -7, "-7 st", 0, -7 },
        { 12, "+12", 3, 12 },
        { 25, "+25 st", 0, 24 },
        { -30, "-30 st", 0, -24 },
    };

    for (const auto& c : cases)
    {
        // Preset id 4 is 0 semitones, so every case starts from zero.
        editor->transposeCombo.setSelectedId (4, juce::sendNotificationSync);
        ASSERT_EQ (editor->transposeSemitones, 0);
        auto& button = c.steps > 0 ? editor->transposeUpButton : editor->transposeDownButton;
        // onClick is called directly, so the handler runs at once and no pump is needed.
        for (int i = 0; i < std::abs (c.steps); ++i)
            button.onClick();

        EXPECT_EQ (editor->transposeSemitones, c.steps);
        EXPECT_EQ (editor->transposeCombo.getText(), c.text);
        EXPECT_EQ (editor->transposeCombo.getSelectedId(), c.selectedId);
        EXPECT_EQ (h.player->transposeSemitones.load(), c.played);
    }
}

TEST_F (EditorWithFiles, ChoosingAPresetShowsItAndPlaysWithinTwoOctaves)
{
    // Preset ids 1 to 7 step from +36 down to -36 by 12. The player gets the value limited to ±24,
    // so id 7 gives -36 in the editor and -24 in the player.
    const int expected[] { 36, 24, 12, 0, -12, -24, -36 };
    for (int id = 1; id <= 7; ++id)
    {
        editor->transposeCombo.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (editor->transposeSemitones, expected[id - 1]);
        EXPECT_EQ (h.player->transposeSemitones.load(), juce::jlimit (-24, 24, expected[id - 1]));
    }

    editor->transposeCombo.setSelectedId (1, juce::sendNotificationSync);
    // At +36, a further up click leaves the value and its text unchanged.
    editor->transposeUpButton.onClick();
    EXPECT_EQ (editor->transposeSemitones, 36);
    EXPECT_EQ (editor->transposeCombo.getText(), "+36");
}

TEST_F (EditorWithFiles, VelocitySliderScalesThePlayerAndTheRoll)
{
    struct Case
    {
        double value;
        float playerScale, rollScale;
    };
    // The slider value divided by 100 becomes both scales, so 150 gives 1.5. The last case puts
    // the default 100 back.
    const Case cases[] { { 200.0, 2.0f, 2.0f }, { 0.0, 0.0f, 0.0f }, { 150.0, 1.5f, 1.5f }, { 100.0, 1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        editor->velocitySlider.setValue (c.value, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (h.player->velocityScale.load(), c.playerScale) << c.value;
        EXPECT_FLOAT_EQ (editor->noteViewer.velocityScale, c.rollScale) << c.value;
    }
}

TEST_F (EditorWithFiles, SearchAndFilterBoxesRefilterAndSave)
{
    // Sent with notification, so the search handler refilters. The pump lets the UI state be
    // saved.
    editor->searchBox.setText ("charl", true);
    h.pump (20);
    EXPECT_EQ (h.rows(), 1);
    // The count label follows the filtered rows.
    EXPECT_EQ (editor->fileCountLabel.getText(), "1 files");
    const auto ui = juce::JSON::parse (h.home.storeFolder().getChildFile ("uistate.json").loadFileAsString());
    EXPECT_EQ (ui["searchText"].toString(), "charl");

    editor->searchBox.setText ("", true);
    h.pump (20);
    EXPECT_EQ (h.rows(), 4);
}

TEST_F (EditorWithFiles, SeekWhileStoppedStartsPlayingFromThatPoint)
{
    double now = 1000.0;
    h.player->setClock ([&now]
                        { return now; });

    // A 4-second preview.
    const auto file = h.libraryFolder.getChildFile ("long.mid");
    {
        juce::MidiMessageSequence sequence;
        // One note from 0 to 4 seconds is loaded straight into the player. fileLoaded and
        // previewLengthSeconds are then set by hand because the editor did not load the file
        // itself.
        sequence.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
        sequence.addEvent (juce::MidiMessage::noteOff (1, 60), 4.0);
        h.player->loadPlaybackSequence (sequence, 4.0, 120.0, file.getFullPathName());
    }
    editor->fileLoaded = true;
    editor->previewLengthSeconds = 4.0;
    ASSERT_FALSE (editor->isPlaying);

    // Seek positions are fractions of the preview: 0.5 of 4 seconds is 2 seconds, so the start
    // time becomes 1000 − 2 = 998. The event index becomes 1 because the note-on at 0 s lies
    // before that point and the note-off at 4 s is next.
    editor->noteViewer.onSeek (0.5);

    EXPECT_TRUE (editor->isPlaying);
    EXPECT_TRUE (h.player->isPlaying);
    // Seeking also asks the player to silence whatever was sounding.
    EXPECT_TRUE (h.player->needsAllNotesOff);
    EXPECT_DOUBLE_EQ (h.player->playbackStartTime.load(), now - 2.0);
    EXPECT_DOUBLE_EQ (h.player->playbackPosition.load(), 0.5);
    EXPECT_EQ (h.player->nextEventIndex.load(), 1);
    EXPECT_DOUBLE_EQ (editor->previewProgress, 0.5);
    EXPECT_DOUBLE_EQ (editor->noteViewer.playPosition, 0.5);
}

TEST (CorvantaEditorHandlers, SeekWithNothingLoadedDoesNothing)
{
    EditorHarness h;
    auto& editor = h.open();
    // With no file loaded, seeking starts neither the editor nor the player.
    editor.noteViewer.onSeek (0.5);
    EXPECT_FALSE (editor.isPlaying);
    EXPECT_FALSE (h.player->isPlaying);
}
TEST (CorvantaEditorHandlers, AddLibraryChooserOpensInAFolderThatExists)
{
    TempHome home;
    // The expected folders all lie under the TempHome folder, which libraryChooserFolder returns
    // itself when no music folder exists.
    const auto music = home.folder().getChildFile ("Music");
    const auto userDirs = home.folder().getChildFile (".config/user-dirs.dirs");
    userDirs.getParentDirectory().createDirectory();

    struct Case
    {
        const char* name;
        const char* userDirsText; // nullptr: no user-dirs file
        bool createMusic;
        juce::File expected;
    };
    // Order matters: nothing deletes the music folders, so only the first case runs without them.
    // In the third case both Music and Musik exist, and the folder named in the user-dirs file
    // wins over Music.
    const Case cases[] = {
        { "no music folder", nullptr, false, home.folder() },
        { "the music folder", nullptr, true, music },
        { "the configured music folder", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", true, home.folder().getChildFile ("Musik") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The user-dirs file is removed before each case, so only the case with text has one.
        userDirs.deleteFile();
        if (c.userDirsText != nullptr)
            userDirs.replaceWithText (c.userDirsText);
        if (c.createMusic)
        {
            music.createDirectory();
            home.folder().getChildFile ("Musik").createDirectory();
        }
        EXPECT_EQ (CorvantaEditor::libraryChooserFolder(), c.expected);
        // Whatever folder is chosen must exist as a directory.
        EXPECT_TRUE (CorvantaEditor::libraryChooserFolder().isDirectory());
    }
}
} // namespace corvanta::test
