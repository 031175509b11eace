#include "EditorHarness.h"

#include "fixtures/MidiFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace corvanta::test
{
namespace
{
    std::map<juce::String, juce::StringArray> tagsByPath (const CorvantaEditor& editor)
    {
        std::map<juce::String, juce::StringArray> tags;
        for (const auto& record : editor.catalogue.allFiles)
            tags[record.fullPath] = record.tags;
        return tags;
    }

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
        ASSERT_TRUE (midi.writeTo (h.libraryFolder.getChildFile ("Pad " + juce::String (i) + ".mid")));
    }
    editor.catalogue.addLibraryFolder (h.libraryFolder);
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
} // namespace corvanta::test
