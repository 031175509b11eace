#include "ListTestSupport.h"

#include "catalogue/SortFiles.h"
#include "fixtures/MidiFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvanta::test
{
namespace
{
    const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
    // On the file name, left of any tag pill.
    const juce::Point<int> onTheName { 180, 16 };

    /** The list shows one row selected, in view, and the drag button and both stores
        written at the quit name that row's file. Closes the editor. */
    void expectOneSelectedFileEverywhere (EditorHarness& h, const juce::String& expected)
    {
        auto& editor = *h.editor;
        const int row = editor.catalogue.selectedFileIndex;
        ASSERT_TRUE (juce::isPositiveAndBelow (row, h.rows()));
        EXPECT_EQ (h.pathOfRow (row), expected);
        EXPECT_EQ (editor.fileList->getNumSelectedRows(), 1);
        EXPECT_EQ (editor.fileList->getSelectedRow(), row);
        EXPECT_NE (rowComponentOf (*editor.fileList, row), nullptr) << "row " << row << " is scrolled out of view";
        EXPECT_EQ (editor.dragToDAWButton.filePath, expected);

        h.close();
        const auto stores = h.home.storeFolder();
        EXPECT_EQ (juce::JSON::parse (stores.getChildFile ("uistate.json"))["selectedFilePath"].toString(), expected);
        EXPECT_EQ (juce::JSON::parse (stores.getChildFile ("libraries.json"))["selectedFilePath"].toString(), expected);
    }

    /** Five files A1..E5, listed by name, with D4 clicked and playing. */
    class PlayingD4
    {
    public:
        PlayingD4()
        {
            for (auto name : { "A1.mid", "B2.mid", "C3.mid", "D4.mid", "E5.mid" })
                h.addFile (name);
            h.writeStores();
            editor = &h.open();
            editor->sortCombo.itemPicked (SortIds::name);
            EditorHarness::pump (20);
            clickRow (*editor->fileList, 3, { 300, 16 }, leftButton);
            editor->playButton.triggerClick();
            EditorHarness::pump (20);
            d4 = h.libraryFolder.getChildFile ("D4.mid").getFullPathName();
        }

        /** A library of more files beside the first, each named to sort before "A1". */
        juce::File secondLibrary (int files) const
        {
            const auto folder = h.home.folder().getChildFile ("Second");
            for (int i = 0; i < files; ++i)
                MidiFixture::writeMelody (folder.getChildFile ("0 Loop " + juce::String (i).paddedLeft ('0', 3) + ".mid"), { 60, 62 });
            return folder;
        }

        // One tick's catalogue work, taken here without pumping the message loop, so that
        // no other tick can run before the test acts, however loaded the machine is.
        void tickOnce() { editor->catalogue.timerStep(); }

        void pumpUntilIdle()
        {
            for (int i = 0; i < 400 && (editor->catalogue.isScanning || ! editor->catalogue.analysisQueue.empty()); ++i)
                EditorHarness::pump (20);
            EditorHarness::pump (50);
        }

        juce::String selectedPath() const
        {
            const int row = editor->catalogue.selectedFileIndex;
            return juce::isPositiveAndBelow (row, h.rows()) ? h.pathOfRow (row) : juce::String();
        }

        void expectOneSelectedFileEverywhere (const juce::String& expected) { test::expectOneSelectedFileEverywhere (h, expected); }

        EditorHarness h;
        CorvantaEditor* editor = nullptr;
        juce::String d4;
    };

    juce::StringArray listedNames (const CorvantaEditor& editor)
    {
        juce::StringArray names;
        for (const auto& record : editor.catalogue.filteredFiles)
            names.add (record.fileName);
        return names;
    }

    /** Forty fillers listed before "Bravo piano.mid", then files that a search, a key, a tag
        or the favourites view keep while Bravo is hidden; Bravo clicked and playing, far
        enough down that its return has to scroll the list. */
    class PlayingBravo
    {
    public:
        PlayingBravo()
        {
            for (int i = 0; i < 40; ++i)
                h.addFile ("Alpha " + juce::String (i).paddedLeft ('0', 2) + ".mid");
            for (auto name : { "Bravo piano.mid", "Charlie pad Am.mid", "drums loop Am.mid" })
                h.addFile (name);
            h.writeStores();
            editor = &h.open();
            editor->sortCombo.itemPicked (SortIds::name);
            EditorHarness::pump (20);

            bravo = h.libraryFolder.getChildFile ("Bravo piano.mid").getFullPathName();
            const auto row = rowOf (bravo);
            editor->fileList->scrollToEnsureRowIsOnscreen (row);
            EditorHarness::pump (20);
            clickRow (*editor->fileList, row, onTheName, leftButton);
            editor->playButton.triggerClick();
            EditorHarness::pump (20);
        }

        int rowOf (const juce::String& path) const
        {
            for (int i = 0; i < h.rows(); ++i)
                if (h.pathOfRow (i) == path)
                    return i;
            return -1;
        }

        juce::String pathOf (const char* fileName) const { return h.libraryFolder.getChildFile (fileName).getFullPathName(); }

        juce::String selectedPath() const
        {
            const int row = editor->catalogue.selectedFileIndex;
            return juce::isPositiveAndBelow (row, h.rows()) ? h.pathOfRow (row) : juce::String();
        }

        /** Picks the filter box's item that reads the name before its count. */
        static void pick (juce::ComboBox& box, const juce::String& name)
        {
            for (int i = 0; i < box.getNumItems(); ++i)
                if (box.getItemText (i).upToLastOccurrenceOf (" (", false, false) == name)
                {
                    box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
                    return;
                }
            ADD_FAILURE() << "no item " << name << " in the box";
        }

        void setFavourites (std::initializer_list<const char*> fileNames)
        {
            auto& catalogue = editor->catalogue;
            for (auto fileName : fileNames)
            {
                const auto position = catalogue.findRecord (pathOf (fileName));
                ASSERT_GE (position, 0) << fileName;
                catalogue.allFiles[(size_t) position].favorite = true;
                catalogue.recordChanged ((size_t) position);
            }
        }

        EditorHarness h;
        CorvantaEditor* editor = nullptr;
        juce::String bravo;
    };

    /** One way of hiding the playing file and one of showing it again. */
    struct HideAndShow
    {
        const char* what;
        std::function<void (PlayingBravo&)> hide, show;
    };

    const HideAndShow hideAndShowCases[] {
        { "a search",
          [] (PlayingBravo& t)
          { t.editor->searchBox.setText ("drums", true); },
          [] (PlayingBravo& t)
          { t.editor->searchBox.setText ("", true); } },
        { "a key filter",
          [] (PlayingBravo& t)
          { PlayingBravo::pick (t.editor->keyFilterCombo, "A Minor"); },
          [] (PlayingBravo& t)
          { t.editor->keyFilterCombo.setSelectedId (1, juce::sendNotificationSync); } },
        { "a tag filter",
          [] (PlayingBravo& t)
          { PlayingBravo::pick (t.editor->tagFilterCombo, "Pad"); },
          [] (PlayingBravo& t)
          { t.editor->tagFilterCombo.setSelectedId (1, juce::sendNotificationSync); } },
        { "the favourites view",
          [] (PlayingBravo& t)
          {
              t.setFavourites ({ "Charlie pad Am.mid", "drums loop Am.mid" });
              t.editor->selectLibraryView (1);
          },
          [] (PlayingBravo& t)
          { t.editor->selectLibraryView (0); } },
        { "a search, then another that hides the row it moved to, then none",
          [] (PlayingBravo& t)
          {
              t.editor->searchBox.setText ("pad", true);
              EditorHarness::pump (20);
              t.editor->searchBox.setText ("drums", true);
              EditorHarness::pump (20);
              t.editor->searchBox.setText ("nothing like it", true);
              EditorHarness::pump (20);
              t.editor->searchBox.setText ("drums", true);
          },
          [] (PlayingBravo& t)
          { t.editor->searchBox.setText ("", true); } },
    };
} // namespace

// Every kind of filter run that moves the playing file's row: the selection moves with it,
// nothing is loaded again and playback goes on.
TEST (CorvantaEditorSelection, TheSelectedRowFollowsItsFileThroughFilterRuns)
{
    struct Case
    {
        const char* what;
        std::function<void (PlayingD4&)> run;
        int expectedRow;
    };
    const Case cases[] {
        { "Sort: Name picked again reverses the list", [] (PlayingD4& t)
          { t.editor->sortCombo.itemPicked (SortIds::name); },
          1 },
        { "a search narrows the list, then is cleared", [] (PlayingD4& t)
          {
              t.editor->searchBox.setText ("4", true);
              EditorHarness::pump (20);
              t.editor->searchBox.setText ("", true);
          },
          3 },
        { "a second library's walk ends with a sort", [] (PlayingD4& t)
          {
              t.editor->catalogue.addLibraryFolder (t.secondLibrary (2));
              t.pumpUntilIdle();
          },
          5 },
        { "another library view, then All again", [] (PlayingD4& t)
          {
              t.editor->selectLibraryView (2);
              EditorHarness::pump (20);
              t.editor->selectLibraryView (0);
          },
          3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlayingD4 t;
        ASSERT_EQ (t.selectedPath(), t.d4);
        ASSERT_EQ (t.h.player->loadedFilePath, t.d4);
        const auto previews = t.editor->catalogue.recentlyPlayed.size();

        c.run (t);
        EditorHarness::pump (50);

        EXPECT_EQ (t.editor->catalogue.selectedFileIndex, c.expectedRow) << listedNames (*t.editor).joinIntoString (" ");
        EXPECT_EQ (t.h.player->loadedFilePath, t.d4);
        EXPECT_TRUE (t.editor->isPlaying);
        EXPECT_TRUE (t.h.player->isPlaying);
        EXPECT_EQ (t.editor->catalogue.recentlyPlayed.size(), previews) << "no new preview";
        t.expectOneSelectedFileEverywhere (t.d4);
    }
}

// The selected file gone between two runs: the row number stays (or the previewed file is
// looked for, when the list became shorter than it), the drag button and the stores take the
// file that now stands selected, and the player keeps what it plays.
TEST (CorvantaEditorSelection, ASelectedFileThatLeftTheListLeavesItsRowNumber)
{
    struct Case
    {
        const char* what;
        std::function<void (PlayingD4&)> run;
        const char* expectedName;
    };
    const Case cases[] {
        { "removed from disk, library refreshed", [] (PlayingD4& t)
          {
              ASSERT_TRUE (juce::File (t.d4).deleteFile());
              t.editor->catalogue.libraryMenuCallback (2, 0);
              t.pumpUntilIdle();
          },
          "E5.mid" },
        { "renamed on disk, library refreshed", [] (PlayingD4& t)
          {
              ASSERT_TRUE (juce::File (t.d4).moveFileTo (t.h.libraryFolder.getChildFile ("A0.mid")));
              t.editor->catalogue.libraryMenuCallback (2, 0);
              t.pumpUntilIdle();
          },
          "C3.mid" },
        { "filtered out by the favourites view", [] (PlayingD4& t)
          {
              auto& catalogue = t.editor->catalogue;
              for (size_t i = 0; i < catalogue.allFiles.size(); ++i)
                  if (catalogue.allFiles[i].fullPath != t.d4)
                  {
                      catalogue.allFiles[i].favorite = true;
                      catalogue.recordChanged (i);
                  }
              t.editor->selectLibraryView (1);
          },
          "E5.mid" },
        { "filtered out by a search that leaves one row", [] (PlayingD4& t)
          { t.editor->searchBox.setText ("E5", true); },
          "E5.mid" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlayingD4 t;
        c.run (t);
        EditorHarness::pump (50);

        const auto expected = t.h.libraryFolder.getChildFile (c.expectedName).getFullPathName();
        EXPECT_EQ (t.h.player->loadedFilePath, t.d4);
        EXPECT_TRUE (t.editor->isPlaying);
        t.expectOneSelectedFileEverywhere (expected);
    }
}

// The playing file hidden by a filter run and listed again by a later one: the selection the
// run moved off it comes back, silently, in view, for the drag button and both stores.
TEST (CorvantaEditorSelection, ThePlayingFileTakesTheSelectionBackWhenListedAgain)
{
    for (const auto& c : hideAndShowCases)
    {
        SCOPED_TRACE (c.what);
        PlayingBravo t;
        ASSERT_EQ (t.selectedPath(), t.bravo);
        ASSERT_EQ (t.h.player->loadedFilePath, t.bravo);
        const auto previews = t.editor->catalogue.recentlyPlayed.size();

        c.hide (t);
        EditorHarness::pump (50);
        ASSERT_EQ (t.rowOf (t.bravo), -1) << listedNames (*t.editor).joinIntoString (" | ");
        ASSERT_GT (t.h.rows(), 0);
        EXPECT_NE (t.selectedPath(), t.bravo);
        EXPECT_EQ (t.editor->dragToDAWButton.filePath, t.selectedPath());

        c.show (t);
        EditorHarness::pump (50);

        EXPECT_EQ (t.editor->catalogue.selectedFileIndex, t.rowOf (t.bravo));
        EXPECT_EQ (t.h.player->loadedFilePath, t.bravo);
        EXPECT_TRUE (t.editor->isPlaying);
        EXPECT_TRUE (t.h.player->isPlaying);
        EXPECT_EQ (t.editor->catalogue.recentlyPlayed.size(), previews) << "no new preview";
        expectOneSelectedFileEverywhere (t.h, t.bravo);
    }
}

// A row picked while the playing file was hidden is the user's: listing the playing file
// again leaves the selection where they put it, also when their file could not be read and
// the player kept the old one.
TEST (CorvantaEditorSelection, ARowPickedWhileThePlayingFileWasHiddenIsKept)
{
    struct Case
    {
        const char* what;
        std::function<void (PlayingBravo&)> pickRow;
        const char* picked;
        bool playerKeepsBravo;
    };
    const Case cases[] {
        { "a click on another row", [] (PlayingBravo& t)
          { clickRow (*t.editor->fileList, 1, onTheName, leftButton); },
          "drums loop Am.mid",
          false },
        { "the down arrow", [] (PlayingBravo& t)
          { t.editor->keyPressed (juce::KeyPress (juce::KeyPress::downKey)); },
          "drums loop Am.mid",
          false },
        { "a click on the row the filter chose", [] (PlayingBravo& t)
          { clickRow (*t.editor->fileList, 0, onTheName, leftButton); },
          "Charlie pad Am.mid",
          false },
        { "a click on a file gone from the disk", [] (PlayingBravo& t)
          {
              ASSERT_TRUE (juce::File (t.pathOf ("drums loop Am.mid")).deleteFile());
              clickRow (*t.editor->fileList, 1, onTheName, leftButton);
          },
          "drums loop Am.mid",
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlayingBravo t;
        t.editor->searchBox.setText ("am.mid", true);
        EditorHarness::pump (50);
        ASSERT_EQ (listedNames (*t.editor), juce::StringArray ({ "Charlie pad Am.mid", "drums loop Am.mid" }));
        ASSERT_EQ (t.editor->catalogue.selectedFileIndex, 0);

        c.pickRow (t);
        EditorHarness::pump (50);
        const auto picked = t.pathOf (c.picked);
        ASSERT_EQ (t.selectedPath(), picked);
        ASSERT_EQ (t.h.player->loadedFilePath, c.playerKeepsBravo ? t.bravo : picked);

        t.editor->searchBox.setText ("", true);
        EditorHarness::pump (50);
        EXPECT_EQ (t.rowOf (t.bravo), 40);
        expectOneSelectedFileEverywhere (t.h, picked);
    }
}

// A sort picked while a walk adds rows: the playing file keeps the selection through the
// sort, the walk's steps and the sort at its end, in a list longer than the window.
TEST (CorvantaEditorSelection, ASortPickedDuringAWalkKeepsTheSelection)
{
    PlayingD4 t;
    t.editor->catalogue.addLibraryFolder (t.secondLibrary (120));
    t.tickOnce();
    ASSERT_TRUE (t.editor->catalogue.isScanning);

    // Reversed, then back to ascending while the walk still runs.
    t.editor->sortCombo.itemPicked (SortIds::name);
    EXPECT_EQ (t.editor->catalogue.selectedFileIndex, 1);
    EXPECT_EQ (t.selectedPath(), t.d4);
    t.tickOnce();
    t.editor->sortCombo.itemPicked (SortIds::name);
    EXPECT_EQ (t.selectedPath(), t.d4);
    ASSERT_TRUE (t.editor->catalogue.isScanning);

    t.pumpUntilIdle();
    ASSERT_EQ (t.h.rows(), 125);
    EXPECT_EQ (listedNames (*t.editor)[0], "0 Loop 000.mid");
    EXPECT_EQ (t.editor->catalogue.selectedFileIndex, 123);
    EXPECT_EQ (t.h.player->loadedFilePath, t.d4);
    t.expectOneSelectedFileEverywhere (t.d4);
}

// The walk's sort ranks keys guessed from the names; once the analysis has found the real
// ones the list is in scale order, and it did not move while the analysis ran.
TEST (CorvantaEditorSelection, SortScaleReadsInScaleOrderOnceTheAnalysisIsDone)
{
    static const char* keysInScaleOrder[] { "C Major", "C Minor", "C# Major", "C# Minor", "D Major", "D Minor", "D# Major", "D# Minor", "E Major", "E Minor", "F Major", "F Minor", "F# Major", "F# Minor", "G Major", "G Minor", "G# Major", "G# Minor", "A Major", "A Minor" };
    constexpr int fileCount = 20;

    EditorHarness h;
    for (int i = 0; i < fileCount; ++i)
        MidiFixture::writeMelody (h.libraryFolder.getChildFile ("B Minor Track " + juce::String (i).paddedLeft ('0', 2) + ".mid"), { 59, 62, 66 });
    auto& editor = h.open();
    ASSERT_EQ (editor.sortCombo.getSelectedId(), SortIds::scale);
    editor.catalogue.analyzer = [] (MIDIFileInfo& record, const std::atomic<bool>&)
    {
        const auto number = juce::File (record.fullPath).getFileNameWithoutExtension().getTrailingIntValue();
        record.key = keysInScaleOrder[number * 7 % fileCount];
        record.duration = 1.0;
        return AnalysisResult::analysed;
    };
    editor.catalogue.addLibraryFolder (h.libraryFolder);

    juce::StringArray walkEndOrder;
    juce::String selected;
    int movedDuringAnalysis = 0;
    for (int i = 0; i < 400 && (editor.catalogue.isScanning || ! editor.catalogue.analysisQueue.empty()); ++i)
    {
        EditorHarness::pump (10);
        if (editor.catalogue.isScanning || editor.catalogue.analysisQueue.empty())
            continue;
        if (walkEndOrder.isEmpty())
        {
            walkEndOrder = listedNames (editor);
            editor.selectAndPreview (5);
            selected = h.pathOfRow (5);
        }
        else if (listedNames (editor) != walkEndOrder)
        {
            ++movedDuringAnalysis;
        }
    }
    h.pump (50);

    ASSERT_EQ (h.rows(), fileCount);
    ASSERT_FALSE (walkEndOrder.isEmpty()) << "the analysis was over before it could be watched";
    EXPECT_EQ (movedDuringAnalysis, 0);
    juce::StringArray keys;
    for (const auto& record : editor.catalogue.filteredFiles)
        keys.add (record.key);
    EXPECT_EQ (keys, juce::StringArray (keysInScaleOrder, fileCount));
    EXPECT_EQ (h.pathOfRow (editor.catalogue.selectedFileIndex), selected);
    EXPECT_EQ (editor.fileList->getSelectedRow(), editor.catalogue.selectedFileIndex);
}

// The list drawn from its kept image, as a window shows it until something repaints it: once
// playback stops, the playing row's elapsed time goes at once, though the timer then rests.
TEST (CorvantaEditorSelection, StoppingRepaintsTheRowAndTheRoll)
{
    EditorHarness h;
    h.addFile ("alpha.mid");
    h.addFile ("bravo.mid");
    h.writeStores();
    auto& editor = h.open();
    editor.fileList->setBufferedToImage (true);

    const auto durationBox = [&editor]
    {
        const auto row = editor.fileList->getRowPosition (editor.catalogue.selectedFileIndex, true) + editor.fileList->getPosition();
        const int width = editor.fileList->getVisibleRowWidth();
        return juce::Rectangle<int> (row.getX() + width - 95, row.getY(), 90, row.getHeight());
    };
    const auto greenInDurationBox = [&]
    { return countPixels (editor.createComponentSnapshot (editor.getLocalBounds()), durationBox(), isGreenish); };

    editor.playButton.triggerClick();
    h.pump (60);
    ASSERT_TRUE (editor.isPlaying);
    ASSERT_TRUE (editor.fileLoaded);
    EXPECT_GT (greenInDurationBox(), 20) << "the playing row shows its elapsed time";

    // Stopped right after that picture, before a tick could ask for another.
    editor.noteViewer.activeNotes = { 60, 64 };
    editor.playButton.onClick();
    h.pump (60);
    ASSERT_FALSE (editor.isPlaying);
    EXPECT_FALSE (editor.isTimerRunning());
    EXPECT_EQ (greenInDurationBox(), 0) << "a stopped row still shows progress";
    EXPECT_TRUE (editor.noteViewer.activeNotes.empty());
}
} // namespace corvanta::test
