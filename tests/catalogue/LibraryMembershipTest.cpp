#include "catalogue/LibraryMembership.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
TEST (LibraryMembership, ARecordBelongsByNameAndFolder)
{
    struct Case
    {
        const char* recordPath;
        const char* recordLibrary;
        const char* libraryPath;
        const char* libraryName;
        bool belongs;
    };
    const Case cases[] = {
        { "/a/MIDI/x.mid", "MIDI", "/a/MIDI", "MIDI", true },
        { "/a/MIDI/deep/x.mid", "MIDI", "/a/MIDI", "MIDI", true },
        { "/b/MIDI/x.mid", "MIDI", "/a/MIDI", "MIDI", false },
        { "/a/MIDI2/x.mid", "MIDI", "/a/MIDI", "MIDI", false },
        { "/a/MIDI", "MIDI", "/a/MIDI", "MIDI", false },
        { "/a/MIDI/x.mid", "Other", "/a/MIDI", "MIDI", false },
        { "/a/MIDI/x.mid", "midi", "/a/MIDI", "MIDI", false },
        { "/a/MIDI/x.mid", "MIDI", "/a/MIDI/", "MIDI", true },
        { "/a/MIDI/x.mid", "MIDI", "", "MIDI", false },
        { "/a/Caf\xc3\xa9/x.mid", "Caf\xc3\xa9", "/a/Caf\xc3\xa9", "Caf\xc3\xa9", true },
        { "/a/Caf\xc3\xa9s/x.mid", "Caf\xc3\xa9", "/a/Caf\xc3\xa9", "Caf\xc3\xa9", false },
    };

    for (auto& c : cases)
    {
        MIDIFileInfo record;
        record.fullPath = juce::String::fromUTF8 (c.recordPath);
        record.libraryName = juce::String::fromUTF8 (c.recordLibrary);
        Library library { juce::String::fromUTF8 (c.libraryName), juce::String::fromUTF8 (c.libraryPath), true, 0, false };
        EXPECT_EQ (belongsToLibrary (record, library), c.belongs) << c.recordPath << " in " << c.libraryPath;
    }
}
} // namespace corvanta::test
