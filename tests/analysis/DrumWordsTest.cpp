/*
 * Runs looksLikeDrumFile over a table of file names and tags, building each input with record and
 * reporting the name and joined tags of any case whose verdict differs.
 */
#include "analysis/DrumWords.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
namespace
{
    MIDIFileInfo record (const juce::String& fileName, const juce::StringArray& tags = {})
    {
        MIDIFileInfo info;
        info.fileName = fileName;
        info.tags = tags;
        return info;
    }
} // namespace

TEST (DrumWordTest, TagsThenTheFileNameDecideAsWholeWords)
{
    struct Case
    {
        const char* fileName;
        juce::StringArray tags;
        bool drums;
    };
    // Drumline, Kicks and Beats hold drum words only inside longer words, so they fail.
    // Underscores, hyphens and spaces split words, and TOMS.MID shows that case does not count.
    const Case cases[] {
        { "groove.mid", { "Kick" }, true },
        { "groove.mid", { "Hi-Hat" }, true },
        { "perc_loop.mid", {}, true },
        { "Drum_Loop_01.mid", {}, true },
        { "kick-128.mid", {}, true },
        { "808 hat.mid", {}, true },
        { "groove.mid", { "Drumline" }, false },
        { "Drumline.mid", {}, false },
        { "Kicks.mid", {}, false },
        { "Beats.mid", {}, false },
        { "Piano Chords.mid", { "Piano", "Chords" }, false },
        { "TOMS.MID", {}, true },
        { "Sunrise.mid", { "Deep House" }, false },
        { "", {}, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (looksLikeDrumFile (record (c.fileName, c.tags)), c.drums) << c.fileName << " " << c.tags.joinIntoString (",");
}
} // namespace corvanta::test
