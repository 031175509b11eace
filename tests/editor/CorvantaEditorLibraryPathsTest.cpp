/*
 * Checks that a library's records are found by its folder whatever spelling of the path the
 * libraries store holds, and by the library name alone when that name is unique. Each test writes
 * MIDI files and a libraries.json, opens the editor and waits for the walks. It then checks record
 * counts, library views, refresh, re-adding and removal, including what the file cache keeps
 * afterwards.
 */
#include "EditorHarness.h"

#include "fixtures/MidiFixture.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
namespace
{
    // Menu item ids given to libraryMenuCallback: 2 refreshes the clicked library and 4 removes
    // it.
    constexpr int refreshItem = 2;
    constexpr int removeItem = 4;
    // View index of the first library; the next library is at 4.
    constexpr int firstLibraryView = 3;

    // The returned var takes the new DynamicObject and keeps it alive.
    juce::var libraryEntry (const juce::String& name, const juce::String& path)
    {
        auto* library = new juce::DynamicObject();
        library->setProperty ("name", name);
        library->setProperty ("path", path);
        library->setProperty ("enabled", true);
        return juce::var (library);
    }

    // Writes the store the editor reads its libraries from, creating the store folder first.
    void writeLibraries (const EditorHarness& h, const juce::Array<juce::var>& entries)
    {
        auto* root = new juce::DynamicObject();
        root->setProperty ("libraries", entries);
        h.home.storeFolder().createDirectory();
        h.home.storeFolder().getChildFile ("libraries.json").replaceWithText (juce::JSON::toString (juce::var (root)));
    }

    // Writes count files named "Loop 0.mid", "Loop 1.mid" and so on, each holding notes 60 and 62.
    void writeFiles (const juce::File& folder, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (MidiFixture::writeMelody (folder.getChildFile ("Loop " + juce::String (i) + ".mid"), { 60, 62 }));
    }

    // Pumps 25 ms at a time, up to 1200 times (30 s), while a walk runs, then 50 ms more for
    // results to settle.
    void waitForWalks (EditorHarness& h)
    {
        for (int tick = 0; tick < 1200 && h.editor->catalogue.isScanning; ++tick)
            h.pump (25);
        h.pump (50);
    }

    // isAChildOf matches files at any depth under the folder.
    int recordsUnder (const CorvantaEditor& editor, const juce::File& folder)
    {
        int count = 0;
        for (const auto& record : editor.catalogue.allFiles)
            count += juce::File (record.fullPath).isAChildOf (folder) ? 1 : 0;
        return count;
    }

    juce::String cacheText (const EditorHarness& h)
    {
        return h.home.storeFolder().getChildFile ("filecache.json").loadFileAsString();
    }
} // namespace

// Two packs whose folders are both called "Pack": the first one's path is stored in another
// spelling of its folder.
TEST (CorvantaEditorLibraryPaths, EverySpellingOfASharedNameLibraryFolderFindsItsOwnRecords)
{
    // Five spellings with doubled slashes, "." and ".." segments or a trailing slash, all naming
    // music/Pack, which shares its last folder name with other/Pack.
    for (const auto* spelling : { "music//Pack", "music/./Pack", "music/../music/Pack", "music/Pack/", "music/Pack/." })
    {
        SCOPED_TRACE (spelling);
        EditorHarness h;
        const auto music = h.home.folder().getChildFile ("music/Pack");
        const auto other = h.home.folder().getChildFile ("other/Pack");
        writeFiles (music, 2);
        writeFiles (other, 3);
        writeLibraries (h, { libraryEntry ("Pack", h.home.folder().getFullPathName() + "/" + spelling), libraryEntry ("Pack", other.getFullPathName()) });

        auto& editor = h.open();
        waitForWalks (h);
        // 2 files in one pack plus 3 in the other.
        ASSERT_EQ (editor.catalogue.allFiles.size(), 5u);
        EXPECT_EQ (editor.catalogue.libraries[0].fileCount, 2);

        editor.selectLibraryView (firstLibraryView);
        EXPECT_EQ (h.rows(), 2);
        editor.selectLibraryView (firstLibraryView + 1);
        EXPECT_EQ (h.rows(), 3);

        editor.catalogue.libraryMenuCallback (refreshItem, 0);
        EXPECT_EQ (recordsUnder (editor, music), 0) << "Refresh erases the library's records";
        EXPECT_EQ (recordsUnder (editor, other), 3);
        waitForWalks (h);
        EXPECT_EQ (recordsUnder (editor, music), 2);

        // Choosing the folder in its plain spelling is the same library.
        editor.catalogue.addLibraryFolder (music);
        EXPECT_EQ (editor.catalogue.libraries.size(), 2u);
        waitForWalks (h);

        // Remove acts on the first library here. It erases that library's records while the other
        // keeps its three, and the cache written afterwards no longer names its folder.
        editor.catalogue.libraryMenuCallback (removeItem, 0);
        EXPECT_EQ (recordsUnder (editor, music), 0);
        EXPECT_EQ (recordsUnder (editor, other), 3);
        EXPECT_FALSE (cacheText (h).contains (music.getFullPathName()));
        h.close();
    }
}

TEST (CorvantaEditorLibraryPaths, AUniqueNameAloneDecidesWhatBelongsToTheLibrary)
{
    EditorHarness h;
    const auto pack = h.home.folder().getChildFile ("music/Pack");
    const auto moved = h.home.folder().getChildFile ("elsewhere/Loop 9.mid");
    writeFiles (pack, 2);
    ASSERT_TRUE (MidiFixture::writeMelody (moved, { 64 }));
    writeLibraries (h, { libraryEntry ("Pack", pack.getFullPathName()) });

    // A record of that name whose file lies outside the folder (the folder was taken over
    // by a containing one, or the cache came from elsewhere).
    auto* record = new juce::DynamicObject();
    record->setProperty ("fullPath", moved.getFullPathName());
    record->setProperty ("fileName", moved.getFileName());
    record->setProperty ("libraryName", "Pack");
    record->setProperty ("duration", 2.0);
    record->setProperty ("analyzed", true);
    // The cache holds only that one record under library "Pack".
    const juce::var cache (new juce::DynamicObject());
    cache.getDynamicObject()->setProperty ("files", juce::Array<juce::var> { juce::var (record) });
    const auto cacheFile = h.home.storeFolder().getChildFile ("filecache.json");
    cacheFile.replaceWithText (juce::JSON::toString (cache));

    auto& editor = h.open();
    // Refresh erases every record of the library, the outside one included, before the walk finds
    // the two inside.
    editor.catalogue.libraryMenuCallback (refreshItem, 0);
    EXPECT_TRUE (editor.catalogue.allFiles.empty());
    waitForWalks (h);
    ASSERT_EQ (editor.catalogue.allFiles.size(), 2u);

    // Back to the store's state: the outside record again, and the walk's two.
    h.close();
    cacheFile.replaceWithText (juce::JSON::toString (cache));
    auto& reopened = h.open();
    reopened.selectLibraryView (firstLibraryView);
    // Reopened from that cache, the first library's view and its file count both give one.
    EXPECT_EQ (h.rows(), 1);
    EXPECT_EQ (reopened.catalogue.libraries[0].fileCount, 1);

    // Removal erases every record, the outside one included, and the rewritten cache no longer
    // mentions its folder.
    reopened.catalogue.libraryMenuCallback (removeItem, 0);
    EXPECT_TRUE (reopened.catalogue.allFiles.empty());
    EXPECT_FALSE (cacheText (h).contains ("elsewhere"));
}
} // namespace corvanta::test
