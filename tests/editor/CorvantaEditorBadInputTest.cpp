/*
 * Opens CorvantaEditor through EditorHarness on damaged, stale or missing input, and checks that
 * it falls back to defaults rather than failing. The cases are leftover temporary store files,
 * stores naming deleted files or folders, malformed stores, stores that are folders, degenerate
 * window sizes, and a host processor that is not the player. writeStore writes raw text straight
 * into the harness's store folder, so the editor reads exactly that text at open. Each test works
 * in its own temporary home, so no store carries over between tests.
 */
#include "EditorHarness.h"

#include "fixtures/MidiFixture.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
namespace
{
    void writeStore (const EditorHarness& h, const char* name, const juce::String& text)
    {
        // The store folder is created first, because it may not exist before writeStores has run.
        h.home.storeFolder().createDirectory();
        h.home.storeFolder().getChildFile (name).replaceWithText (text);
    }

    /** A processor that is not the player. */
    class OtherProcessor : public juce::AudioProcessor
    {
    public:
        // A do-nothing processor: every override is empty or returns a fixed value, and it has no
        // editor of its own.
        const juce::String getName() const override { return "Other"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    };
} // namespace

TEST (CorvantaEditorBadInput, TemporaryStoreFilesLeftByACrashAreRemovedAtStart)
{
    EditorHarness h;
    h.addFile ("a.mid");
    h.writeStores();

    // What saves killed half-way long ago leave (named as earlier versions named them,
    // so only their age tells), and names that only look alike.
    const auto folder = h.home.storeFolder();
    const char* leftovers[] = { ".filecache_temp1a2b3c4d.json", ".libraries_tempffffffff.json", ".uistate_temp7.json", ".favorites_temp0badf00d_2.txt", ".recently_played_temp42.txt" };
    // Near-miss names, and a name in the wrong place, that must all survive the cleanup.
    const char* others[] = { ".filecache_temp.json", "filecache_temp1a2b.json", ".filecache_tempXYZ.json", ".filecache_temp1a2b.txt", ".notes_temp12.json", "filecache.json.bak" };
    // Backdated by an hour, so these count as abandoned leftovers.
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    for (auto* name : leftovers)
    {
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText (juce::String::repeatedString ("x", 1000)));
        ASSERT_TRUE (folder.getChildFile (name).setLastModificationTime (longAgo));
    }
    for (auto* name : others)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("mine"));
    // A directory carrying a leftover-style name must be kept.
    ASSERT_TRUE (folder.getChildFile (".uistate_temp99.json").createDirectory());
    // A leftover name outside the store folder must also be kept.
    const auto elsewhere = h.home.folder().getChildFile (".filecache_temp1a2b3c4d.json");
    ASSERT_TRUE (elsewhere.replaceWithText ("mine"));

    h.open();
    for (auto* name : leftovers)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
    for (auto* name : others)
        EXPECT_EQ (folder.getChildFile (name).loadFileAsString(), "mine") << name;
    EXPECT_TRUE (folder.getChildFile (".uistate_temp99.json").isDirectory());
    EXPECT_TRUE (elsewhere.existsAsFile());
    EXPECT_EQ (h.rows(), 1);
}

TEST (CorvantaEditorBadInput, StoresNamingVanishedFoldersAndFiles)
{
    EditorHarness h;
    const auto kept = h.addFile ("kept.mid");
    const auto gone = h.addFile ("gone.mid");
    h.writeStores();
    ASSERT_TRUE (gone.deleteFile());
    // The selection names the deleted file, and the library index is the largest int.
    writeStore (h, "uistate.json", R"({ "selectedFilePath": ")" + gone.getFullPathName() + R"(", "selectedLibraryIndex": 2147483647 })");

    auto& editor = h.open();
    ASSERT_EQ (h.rows(), 1);
    EXPECT_EQ (h.pathOfRow (0), kept.getFullPathName());
    // The selection falls back to row 0, the surviving file, and the player loads it.
    EXPECT_EQ (editor.fileList->getSelectedRow(), 0);
    EXPECT_EQ (h.player->loadedFilePath, kept.getFullPathName());

    // Now the whole library folder goes, and a second library never existed.
    h.close();
    h.libraryFolder.deleteRecursively();
    writeStore (h, "filecache.json", "");
    // One library points at a path that does not exist; the other two entries are not library
    // objects at all.
    writeStore (h, "libraries.json", R"({ "libraries": [ { "name": "Gone", "path": "/nonexistent/corvanta/Gone", "enabled": true }, 7, "x" ] })");
    auto& again = h.open();
    // Gives any background scan time to finish before the counts are checked.
    h.pump (200);
    EXPECT_EQ (h.rows(), 0);
    EXPECT_EQ (again.fileCountLabel.getText(), "0 files");
    // -1 means no file is selected.
    EXPECT_EQ (again.catalogue.selectedFileIndex, -1);
}

TEST (CorvantaEditorBadInput, MalformedStoresLeaveTheDefaults)
{
    // Covers unterminated JSON, a bare array, null, bytes that are not valid text, and fields of
    // the wrong type.
    const char* texts[] { "{", "[1, 2, 3]", "null", "\xff\xfe\x00garbage", R"({ "libraries": 5, "files": {}, "sortOption": "x", "searchText": [1] })" };

    for (const auto* text : texts)
    {
        EditorHarness h;
        // The same bad text goes into every store at once.
        for (const auto* store : { "libraries.json", "filecache.json", "uistate.json", "favorites.txt", "recently_played.txt" })
            writeStore (h, store, juce::String::fromUTF8 (text));

        auto& editor = h.open();
        EXPECT_EQ (h.rows(), 0) << text;
        EXPECT_EQ (editor.keyFilterCombo.getText(), "All Keys");
        EXPECT_EQ (editor.tagFilterCombo.getText(), "All Tags");
        EXPECT_GE (editor.sortCombo.getSelectedId(), 0);
    }
}

TEST (CorvantaEditorBadInput, AStoreThatIsAFolderIsIgnored)
{
    EditorHarness h;
    // A directory stands where each JSON store is expected.
    for (const auto* store : { "libraries.json", "filecache.json", "uistate.json" })
        h.home.storeFolder().getChildFile (store).createDirectory();

    auto& editor = h.open();
    EXPECT_EQ (h.rows(), 0);
    // Sort id 1 is the default when the UI state cannot be read.
    EXPECT_EQ (editor.sortCombo.getSelectedId(), 1);
    h.close();
}

TEST (CorvantaEditorBadInput, TinyWindowsLayOutAndPaint)
{
    EditorHarness h;
    h.addFile ("one.mid");
    h.writeStores();
    auto& editor = h.open();

    // Sizes include 1 by 1, zero, and one side tiny while the other is huge.
    for (const auto& size : { juce::Point<int> (1, 1), juce::Point<int> (0, 0), juce::Point<int> (3, 2000), juce::Point<int> (3000, 2) })
    {
        for (bool expanded : { false, true })
        {
            // noteViewer.onExpand toggles the piano roll, so both layouts are tried at every size.
            if (editor.pianoRollExpanded != expanded)
                editor.noteViewer.onExpand();
            editor.setSize (size.x, size.y);
            for (auto* child : editor.getChildren())
            {
                EXPECT_GE (child->getWidth(), 0);
                EXPECT_GE (child->getHeight(), 0);
            }
            // A snapshot is taken only when the area is non-empty.
            if (size.x > 0 && size.y > 0)
            {
                const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
                EXPECT_EQ (image.getWidth(), size.x);
            }
        }
    }
    // After returning to a normal size, a timer tick must still run.
    editor.setSize (1200, 750);
    editor.timerCallback();
}

TEST (CorvantaEditorBadInput, WithoutThePlayerEveryHandlerStillWorks)
{
    TempHome home;
    MidiFixture::writeMelody (home.folder().getChildFile ("Library/one.mid"), { 60, 62 });
    OtherProcessor processor;
    auto editor = std::make_unique<CorvantaEditor> (processor);
    EditorHarness::pump();
    // pluginProcessor stays null when the host processor is not the player.
    EXPECT_EQ (editor->pluginProcessor, nullptr);

    editor->playButton.triggerClick();
    editor->transposeUpButton.triggerClick();
    EditorHarness::pump (30);
    // The play and transpose buttons still update the editor's own state.
    EXPECT_TRUE (editor->isPlaying);
    EXPECT_EQ (editor->transposeSemitones, 1);

    editor->velocitySlider.setValue (20.0, juce::sendNotificationSync);
    // The slider value is a percentage: 20 becomes a scale of 0.2.
    EXPECT_FLOAT_EQ (editor->noteViewer.velocityScale, 0.2f);
    editor->noteViewer.onSeek (0.5);
    editor->timerCallback();
    // Return is not consumed when there is no player.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    editor.reset();

    // Destroying the editor still writes libraries.json into the store folder.
    EXPECT_TRUE (home.storeFolder().getChildFile ("libraries.json").existsAsFile());
}
} // namespace corvanta::test
