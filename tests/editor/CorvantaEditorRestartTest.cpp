/*
 * Restarts the editor within one harness and checks what the stores bring back. One test lets the
 * analysis tag a scanned library, then closes and reopens the editor. It expects the same tags for
 * each path, the same tag filter items and an empty analysis queue. The other test makes
 * libraries.json unusable, either with a folder in its place or with truncated text. It checks
 * that three starts list no rows while the file cache's text survives.
 */
#include "EditorHarness.h"

#include "fixtures/MidiFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace corvanta::test
{
namespace
{
    // Keyed by full path, so the comparison ignores the order of the list.
    std::map<juce::String, juce::StringArray> tagsByPath (const CorvantaEditor& editor)
    {
        std::map<juce::String, juce::StringArray> tags;
        for (const auto& record : editor.catalogue.allFiles)
            tags[record.fullPath] = record.tags;
        return tags;
    }

    // Joins every item text of the tag filter box with | so that two boxes compare as one string.
    juce::String tagItems (const CorvantaEditor& editor)
    {
        juce::StringArray items;
        for (int i = 0; i < editor.tagFilterCombo.getNumItems(); ++i)
            items.add (editor.tagFilterCombo.getItemText (i));
        return items.joinIntoString ("|");
    }
} // namespace

TEST (CorvantaEditorRestart, TagsTheAnalysisAddedAreThereAfterARestart)
{
    EditorHarness h;
    auto& editor = h.open();
    for (int i = 0; i < 3; ++i)
    {
        MidiFixture midi;
        auto& track = midi.track (0);
        for (int bar = 0; bar < 4; ++bar)
            for (int note : { 60, 64, 67 })
                track.note (1, note + i, 100, bar * 960, 960);
        // Each file repeats one triad, 60, 64 and 67 raised by i semitones, over four bars of 960
        // ticks, for the analysis to tag as Chords.
        ASSERT_TRUE (midi.writeTo (h.libraryFolder.getChildFile ("Pad " + juce::String (i) + ".mid")));
    }
    editor.catalogue.addLibraryFolder (h.libraryFolder);
    // Pumps at most 1200 times 25 ms, until all three rows are listed, the queue is empty and the
    // walk has ended.
    for (int tick = 0; tick < 1200 && ! (h.rows() == 3 && editor.catalogue.analysisQueue.empty() && ! editor.catalogue.isScanning); ++tick)
        h.pump (25);
    ASSERT_EQ (h.rows(), 3);
    for (const auto& record : editor.catalogue.allFiles)
        ASSERT_TRUE (record.tags.contains ("Chords")) << record.fileName;

    const auto before = tagsByPath (editor);
    const auto itemsBefore = tagItems (editor);
    h.close();

    auto& reopened = h.open();
    ASSERT_EQ (h.rows(), 3);
    EXPECT_EQ (tagsByPath (reopened), before);
    EXPECT_EQ (tagItems (reopened), itemsBefore);
    EXPECT_TRUE (reopened.catalogue.analysisQueue.empty());
}
TEST (CorvantaEditorRestart, TheCacheOutlivesRestartsBesideALibraryListThatCannotBeUsed)
{
    const struct
    {
        const char* name;
        bool replaceable;
    } cases[] = { { "a folder in its place", false }, { "text that does not parse", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorHarness h;
        h.addFile ("A1.mid");
        h.addFile ("B2.mid");
        h.writeStores();
        const auto settings = h.home.storeFolder().getChildFile ("libraries.json");
        const auto cache = h.home.storeFolder().getChildFile ("filecache.json");
        const auto cacheCopy = h.home.storeFolder().getChildFile ("filecache.json.bak");
        const auto listText = settings.loadFileAsString();
        const auto cacheText = cache.loadFileAsString();
        if (c.replaceable)
            ASSERT_TRUE (settings.replaceWithText (listText.dropLastCharacters (3)));
        else
            ASSERT_TRUE (settings.deleteFile() && settings.getChildFile ("inside.txt").create());

        for (int start = 1; start <= 3; ++start)
        {
            SCOPED_TRACE ("start " + juce::String (start));
            h.open();
            EXPECT_EQ (h.rows(), 0);
            h.close();
            // The parse-failure case expects the cache's text in filecache.json.bak; the folder
            // case expects filecache.json itself to be unchanged.
            EXPECT_EQ ((c.replaceable ? cacheCopy : cache).loadFileAsString(), cacheText);
        }

        if (! c.replaceable)
        {
            // With the list restored, both files show again after the three failed starts.
            ASSERT_TRUE (settings.deleteRecursively() && settings.replaceWithText (listText));
            h.open();
            EXPECT_EQ (h.rows(), 2);
        }
    }
}
} // namespace corvanta::test
