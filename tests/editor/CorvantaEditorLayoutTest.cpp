/*
 * Checks the editor as it opens, lays out and closes. It covers the defaults without stores, and
 * the 20 ms timer that stops when idle and restarts for playback, walks and background analysis.
 * It also covers the order of the first change notifications, restored sort and search, control
 * rectangles at the default size and at tiny sizes, the expanded piano roll, painted colours,
 * symbol glyphs and the order stores are written on close. normalLayoutAt1200x750 holds the
 * expected rectangles shared by the layout and expanded-roll tests. readStore reads a store file's
 * text from the harness's store folder.
 */
#include "EditorHarness.h"
#include "fixtures/StoreWriteWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace corvanta::test
{
namespace
{
    // One expected control position; name labels failures.
    struct Placement
    {
        const char* name;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };

    // The pointers refer into the given editor and are valid only while it lives. The edges keep a
    // 4 px margin: the library list ends at x 196, the divider is painted at x 200, and the file
    // list runs from 205 to 1196 on a 1200-wide editor.
    std::vector<Placement> normalLayoutAt1200x750 (CorvantaEditor& e)
    {
        return {
            { "librariesLabel", &e.librariesLabel, { 8, 4, 84, 22 } },
            { "addLibraryButton", &e.addLibraryButton, { 104, 4, 92, 22 } },
            { "libraryList", &e.libraryList, { 4, 34, 192, 712 } },
            { "searchBox", &e.searchBox, { 209, 6, 945, 28 } },
            { "settingsButton", &e.settingsButton, { 1160, 6, 32, 28 } },
            { "fileCountLabel", &e.fileCountLabel, { 209, 42, 70, 28 } },
            { "keyFilterCombo", &e.keyFilterCombo, { 281, 44, 101, 24 } },
            { "tagFilterCombo", &e.tagFilterCombo, { 386, 44, 96, 24 } },
            { "sortCombo", &e.sortCombo, { 486, 44, 106, 24 } },
            { "fileList", e.fileList.get(), { 205, 76, 991, 390 } },
            { "noteViewer", &e.noteViewer, { 205, 474, 991, 232 } },
            { "prevButton", &e.prevButton, { 209, 714, 32, 32 } },
            { "playButton", &e.playButton, { 243, 714, 40, 32 } },
            { "nextButton", &e.nextButton, { 285, 714, 32, 32 } },
            { "dragToDAWButton", &e.dragToDAWButton, { 321, 714, 85, 32 } },
            { "velocityLabel", &e.velocityLabel, { 769, 714, 50, 32 } },
            { "velocitySlider", &e.velocitySlider, { 819, 716, 80, 28 } },
            { "quantizeCombo", &e.quantizeCombo, { 903, 714, 145, 32 } },
            { "transposeDownButton", &e.transposeDownButton, { 1056, 716, 28, 28 } },
            { "transposeCombo", &e.transposeCombo, { 1084, 716, 80, 28 } },
            { "transposeUpButton", &e.transposeUpButton, { 1164, 716, 28, 28 } },
        };
    }

    juce::String readStore (const EditorHarness& h, const char* name)
    {
        return h.home.storeFolder().getChildFile (name).loadFileAsString();
    }
} // namespace

TEST (CorvantaEditorStartUp, WithoutStoresShowsTheDefaults)
{
    EditorHarness h;
    auto& editor = h.open();

    // With no stores, the editor opens at 1200 x 750 with each filter on its all-items entry,
    // quantize off (id 100), no transpose (id 4) and velocity 100.
    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_EQ (editor.getHeight(), 750);
    EXPECT_EQ (editor.keyFilterCombo.getText(), "All Keys");
    EXPECT_EQ (editor.tagFilterCombo.getText(), "All Tags");
    EXPECT_EQ (editor.sortCombo.getText(), "Sort: Scale");
    EXPECT_EQ (editor.quantizeCombo.getSelectedId(), 100);
    EXPECT_EQ (editor.quantizeCombo.getText(), "Quantize: Off");
    EXPECT_EQ (editor.transposeCombo.getSelectedId(), 4);
    EXPECT_EQ (editor.velocitySlider.getValue(), 100.0);
    EXPECT_TRUE (editor.searchBox.getText().isEmpty());
    EXPECT_EQ (editor.searchBox.getTextToShowWhenEmpty(), "Search files, keys, instruments...");
    EXPECT_EQ (editor.catalogue.selectedLibraryIndex, 0);
    EXPECT_EQ (editor.playButton.getButtonText(), juce::String::fromUTF8 ("\xe2\x96\xb6"));
    EXPECT_EQ (editor.fileCountLabel.getText(), "0 files");
    EXPECT_TRUE (editor.getWantsKeyboardFocus());
    // The editor uses the harness's player as its processor.
    EXPECT_EQ (editor.pluginProcessor, h.player.get());
}

// The 20 ms timer starts with the editor, rests while nothing is walked, analysed or
// played, and runs again as soon as one of them starts.
TEST (CorvantaEditorStartUp, TheTimerRestsWhileThereIsNothingToDo)
{
    EditorHarness h;
    h.addFile ("one.mid");
    h.writeStores();
    // Built directly from the player so the timer can be read right after construction, before any
    // pump.
    h.editor = std::make_unique<CorvantaEditor> (*h.player);
    auto& editor = *h.editor;
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 20);

    // The one file is walked and analysed within 200 ms, after which the timer rests.
    h.pump (200);
    EXPECT_FALSE (editor.isTimerRunning());

    // Playback keeps the timer ticking; stopping lets it rest again.
    editor.playButton.triggerClick();
    h.pump (100);
    EXPECT_TRUE (editor.isTimerRunning());
    editor.playButton.triggerClick();
    h.pump (100);
    EXPECT_FALSE (editor.isTimerRunning());

    editor.catalogue.libraryMenuCallback (2, 0); // Refresh walks the library again
    EXPECT_TRUE (editor.isTimerRunning());
    // Waits up to 100 pumps of 50 ms for the walk to end and the analysis queue to empty.
    for (int i = 0; i < 100 && (editor.catalogue.isScanning || ! editor.catalogue.analysisQueue.empty()); ++i)
        h.pump (50);
    EXPECT_EQ (h.rows(), 1);
    h.pump (100);
    EXPECT_FALSE (editor.isTimerRunning());
}

// A file analysed on the worker keeps the ticks going with the queue empty, until its result
// is in.
TEST (CorvantaEditorStartUp, TheTimerRunsUntilTheWorkersResultIsIn)
{
    EditorHarness h;
    h.addFile ("one.mid");
    h.writeStores();
    auto& editor = h.open();
    h.pump (200);
    ASSERT_FALSE (editor.isTimerRunning());

    // Shared so that the analyzer copy held by the worker keeps the flag alive. The test sets the
    // flag to let the analysis finish.
    auto release = std::make_shared<std::atomic<bool>> (false);
    editor.catalogue.backgroundAnalysisBytes = 0;
    // Blocks on the worker until released or stopped, then analyses as usual. This keeps the
    // record in flight while the queue is already empty.
    editor.catalogue.analyzer = [release] (MIDIFileInfo& record, const std::atomic<bool>& stop)
    {
        while (! release->load() && ! stop.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return analyzeFile (record, &stop);
    };
    editor.catalogue.libraryMenuCallback (2, 0);
    // Waits up to 100 pumps of 20 ms for the worker to take the file.
    for (int i = 0; i < 100 && ! editor.catalogue.isAnalysingInBackground(); ++i)
        h.pump (20);
    ASSERT_TRUE (editor.catalogue.isAnalysingInBackground());
    h.pump (200);
    EXPECT_TRUE (editor.catalogue.analysisQueue.empty());
    // The queue is empty yet the timer runs, so the in-flight result alone keeps it going.
    EXPECT_TRUE (editor.isTimerRunning());

    release->store (true);
    for (int i = 0; i < 100 && editor.catalogue.isAnalysingInBackground(); ++i)
        h.pump (20);
    // Once the result arrives, the one record is marked analysed, and a further 100 ms lets the
    // timer rest.
    ASSERT_EQ (editor.catalogue.allFiles.size(), 1u);
    EXPECT_TRUE (editor.catalogue.allFiles.front().analyzed);
    h.pump (100);
    EXPECT_FALSE (editor.isTimerRunning());
}

TEST (CorvantaEditorStartUp, FirstNotificationsRunOnceEachInOrder)
{
    EditorHarness h;
    h.addFile ("one.mid");
    h.writeStores();
    h.editor = std::make_unique<CorvantaEditor> (*h.player);
    auto& editor = *h.editor;

    std::vector<std::string> log;
    // Wraps a handler so that each call is logged before the old one runs. The init-capture copies
    // the old handler before the assignment replaces it, so the wrapper calls the original rather
    // than itself.
    const auto record = [&log] (std::function<void()>& handler, std::string name)
    {
        handler = [&log, name, original = handler]
        {
            log.push_back (name);
            if (original)
                original();
        };
    };
    record (editor.keyFilterCombo.onChange, "key");
    record (editor.tagFilterCombo.onChange, "tag");
    record (editor.sortCombo.onChange, "sort");
    record (editor.quantizeCombo.onChange, "quantize");
    record (editor.velocitySlider.onValueChange, "velocity");

    // The wrappers are assigned before the first pump, so the log sees every notification that
    // startup sends.
    h.pump (300);

    // Each handler fires exactly once and in this order; a second call or a swap fails the
    // comparison.
    EXPECT_EQ (log, (std::vector<std::string> { "key", "tag", "sort", "quantize", "velocity" }));
    EXPECT_EQ (editor.lastSortId, 1);
    EXPECT_TRUE (editor.sortAscending);
    EXPECT_EQ (editor.fileCountLabel.getText(), "1 files");
    // Startup already wrote the UI state store.
    EXPECT_TRUE (h.home.storeFolder().getChildFile ("uistate.json").existsAsFile());
}

TEST (CorvantaEditorStartUp, RestoredSortIdIsTheFirstSortAscending)
{
    EditorHarness h;
    h.home.storeFolder().createDirectory();
    // Stores sort id 3 and a search text. The store folder is created first so the write succeeds.
    h.home.storeFolder().getChildFile ("uistate.json").replaceWithText (R"({ "sortOption": 3, "searchText": "zz" })");
    auto& editor = h.open();

    EXPECT_EQ (editor.sortCombo.getSelectedId(), 3);
    EXPECT_EQ (editor.lastSortId, 3);
    // A restored id counts as the first sort, so it is ascending and not toggled.
    EXPECT_TRUE (editor.sortAscending);
    EXPECT_EQ (editor.searchBox.getText(), "zz");
}

TEST (CorvantaEditorLayout, EveryControlHasItsRectangleAt1200By750)
{
    EditorHarness h;
    auto& editor = h.open();

    for (const auto& placement : normalLayoutAt1200x750 (editor))
    {
        // Each control named in the table must sit exactly there and be visible.
        EXPECT_EQ (placement.component->getBounds(), placement.bounds) << placement.name;
        EXPECT_TRUE (placement.component->isVisible()) << placement.name;
    }
}

TEST (CorvantaEditorLayout, SmallSizesGiveZeroNeverNegativeSizes)
{
    EditorHarness h;
    auto& editor = h.open();

    // These are the controls of the search row and the bottom row, which must all drop to zero
    // width together once the editor is narrow enough.
    const auto rowControls = std::vector<juce::Component*> { &editor.searchBox, &editor.fileCountLabel, &editor.keyFilterCombo, &editor.tagFilterCombo, &editor.sortCombo, &editor.prevButton, &editor.playButton, &editor.nextButton, &editor.dragToDAWButton, &editor.velocityLabel, &editor.velocitySlider, &editor.quantizeCombo, &editor.transposeDownButton, &editor.transposeCombo, &editor.transposeUpButton };

    struct Case
    {
        int width, height;
        bool rowsHaveNoWidth, listAndViewerHaveNoWidth, listHasNoHeight, viewerHasNoHeight;
    };
    // Each case gives an editor size and which sizes must be zero. The file list and viewer are
    // 991 wide at 1200, which is 1200 − 209, so they reach zero width at 209. The list is 390 high
    // at 750, which is 750 − 360, so it reaches zero at 360, while the viewer keeps some height
    // down to 121. Row controls lose all width at 217 and narrower.
    const Case cases[] {
        { 218, 750, false, false, false, false },
        { 217, 750, true, false, false, false },
        { 210, 750, true, false, false, false },
        { 209, 750, true, true, false, false },
        { 1200, 361, false, false, false, false },
        { 1200, 360, false, false, true, false },
        { 1200, 121, false, false, true, false },
        { 1200, 120, false, false, true, true },
        { 1, 1, true, true, true, true },
        { 0, 0, true, true, true, true },
    };

    for (const auto& c : cases)
    {
        editor.setSize (c.width, c.height);
        const auto where = juce::String (c.width) + " x " + juce::String (c.height);

        // Every child, not just the listed ones, must keep non-negative sizes.
        for (auto* child : editor.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0) << where;
            EXPECT_GE (child->getHeight(), 0) << where;
        }
        if (c.rowsHaveNoWidth)
            for (auto* control : rowControls)
                EXPECT_EQ (control->getWidth(), 0) << where << " " << control->getName();
        else
            EXPECT_GT (editor.fileCountLabel.getWidth(), 0) << where;

        EXPECT_EQ (editor.fileList->getWidth() == 0, c.listAndViewerHaveNoWidth) << where;
        EXPECT_EQ (editor.noteViewer.getWidth() == 0, c.listAndViewerHaveNoWidth) << where;
        EXPECT_EQ (editor.fileList->getHeight() == 0, c.listHasNoHeight) << where;
        EXPECT_EQ (editor.noteViewer.getHeight() == 0, c.viewerHasNoHeight) << where;
    }
}

TEST (CorvantaEditorLayout, ExpandedRollCoversTheEditorAndCollapsingRestoresTheLayout)
{
    EditorHarness h;
    auto& editor = h.open();
    const auto placements = normalLayoutAt1200x750 (editor);

    editor.noteViewer.onExpand();
    EXPECT_TRUE (editor.pianoRollExpanded);
    EXPECT_TRUE (editor.noteViewer.isExpanded);
    // Expanded, the viewer fills the editor less a 4 px margin: 4 + 1192 = 1196 and 4 + 742 = 746.
    EXPECT_EQ (editor.noteViewer.getBounds(), juce::Rectangle<int> (4, 4, 1192, 742));

    for (auto* hidden : std::vector<juce::Component*> { &editor.librariesLabel, &editor.addLibraryButton, &editor.libraryList, &editor.searchBox, &editor.fileCountLabel, &editor.keyFilterCombo, &editor.tagFilterCombo, &editor.sortCombo, &editor.velocitySlider, &editor.velocityLabel, &editor.playButton, &editor.transposeCombo, &editor.quantizeCombo, editor.fileList.get(), &editor.settingsButton })
        EXPECT_FALSE (hidden->isVisible()) << hidden->getName();

    for (const auto& placement : placements)
    {
        // These five buttons stay visible and keep their normal rectangles while the roll is
        // expanded.
        const bool kept = placement.component == &editor.prevButton || placement.component == &editor.nextButton
                          || placement.component == &editor.dragToDAWButton || placement.component == &editor.transposeUpButton
                          || placement.component == &editor.transposeDownButton;
        if (kept)
        {
            EXPECT_TRUE (placement.component->isVisible()) << placement.name;
            EXPECT_EQ (placement.component->getBounds(), placement.bounds) << placement.name;
        }
    }

    // The viewer lies above the kept buttons, so a click there reaches the viewer.
    editor.setVisible (true);
    // The point (1170, 725) lies inside transposeUpButton's rectangle (1164 to 1192, 716 to 744)
    // and also inside the expanded viewer.
    EXPECT_EQ (editor.getComponentAt (1170, 725), &editor.noteViewer);

    // A second call collapses the roll, and every control returns to its rectangle and shows
    // again.
    editor.noteViewer.onExpand();
    EXPECT_FALSE (editor.pianoRollExpanded);
    for (const auto& placement : placements)
    {
        EXPECT_EQ (placement.component->getBounds(), placement.bounds) << placement.name;
        EXPECT_TRUE (placement.component->isVisible()) << placement.name;
    }
}

TEST (CorvantaEditorPainting, BackgroundSidebarAndDividerColours)
{
    EditorHarness h;
    auto& editor = h.open();
    // A snapshot of the whole editor at its default 1200 x 750.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());

    EXPECT_EQ (image.getPixelAt (1, 300).getARGB(), 0xff252525u); // sidebar, left of the library list
    EXPECT_EQ (image.getPixelAt (199, 10).getARGB(), 0xff252525u);
    EXPECT_EQ (image.getPixelAt (200, 0).getARGB(), 0xff3a3a3au); // divider
    EXPECT_EQ (image.getPixelAt (200, 749).getARGB(), 0xff3a3a3au);
    // x 202 lies between the divider at 200 and the file list at 205. (1198, 470) lies right of
    // the list's end at 1196 and in the gap between the list's bottom at 466 and the viewer's top
    // at 474.
    EXPECT_EQ (image.getPixelAt (202, 300).getARGB(), 0xff1a1a1au); // main area between divider and list
    EXPECT_EQ (image.getPixelAt (1198, 470).getARGB(), 0xff1a1a1au);
    // (100, 400) lies inside the library list's rectangle, which starts at x 4 and y 34.
    EXPECT_EQ (image.getPixelAt (100, 400).getARGB(), 0xff2a2a2au); // library list background
}

TEST (CorvantaEditorPainting, EverySymbolButtonShowsItsGlyph)
{
    EditorHarness h;
    auto& editor = h.open();

    // A face that lacks a glyph draws its missing-glyph box, as it would for a private-use
    // character; a real glyph looks different.
    const auto snapshot = [&editor] (juce::TextButton& button, const juce::String& text)
    {
        // Draws the button with the given text inside a snapshot of its bounds, then puts the
        // original text back so later snapshots start unchanged.
        const auto original = button.getButtonText();
        button.setButtonText (text);
        const auto image = editor.createComponentSnapshot (button.getBounds());
        button.setButtonText (original);
        return image;
    };
    // Both images come from the same button bounds, so their sizes match; a single differing pixel
    // counts as different.
    const auto differ = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };
    // Text that draws the missing-glyph box, the reference each real symbol must differ from.
    const auto missing = juce::String::charToString ((juce::juce_wchar) 0xe000);

    // Each symbol button's own text must draw something other than that box.
    for (auto* button : { &editor.prevButton, &editor.playButton, &editor.nextButton, &editor.settingsButton })
        EXPECT_TRUE (differ (snapshot (*button, button->getButtonText()), snapshot (*button, missing))) << button->getButtonText();

    const auto pause = juce::String::fromUTF8 ("\xe2\x8f\xb8");
    // The label the play button shows while playing is checked too.
    EXPECT_TRUE (differ (snapshot (editor.playButton, pause), snapshot (editor.playButton, missing)));
}

TEST (CorvantaEditorShutdown, WritesUIStateFileCacheAndLibrariesInThatOrder)
{
    EditorHarness h;
    const auto file = h.addFile ("one.mid");
    h.writeStores();
    auto& editor = h.open();
    // Previewing row 0 gives a selected file path for the stores to save.
    editor.selectAndPreview (0);
    ASSERT_EQ (h.player->loadedFilePath, file.getFullPathName());
    // Lets pending startup work run before the watch begins.
    h.pump (50);

    StoreWriteWatch writes (h.home.storeFolder());
    ASSERT_TRUE (writes.isWatching());
    h.close();

    const juce::StringArray jsonStores { "uistate.json", "filecache.json", "libraries.json" };
    juce::StringArray stores;
    // Keeps only the three JSON stores, each at its first completed write, so the order in which
    // they were first finished is what gets compared.
    for (const auto& name : writes.takeCompletedNames())
        if (jsonStores.contains (name))
            stores.addIfNotAlreadyThere (name);
    EXPECT_EQ (stores, (juce::StringArray { "uistate.json", "filecache.json", "libraries.json" }));

    const auto libraries = juce::JSON::parse (readStore (h, "libraries.json"));
    EXPECT_EQ (libraries["selectedFilePath"].toString(), file.getFullPathName());
    const auto cache = juce::JSON::parse (readStore (h, "filecache.json"));
    EXPECT_EQ (cache["files"].size(), 1);
    const auto ui = juce::JSON::parse (readStore (h, "uistate.json"));
    EXPECT_EQ (ui["selectedFilePath"].toString(), file.getFullPathName());
}
} // namespace corvanta::test
