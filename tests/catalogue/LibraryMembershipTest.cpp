/*
 * Table-driven test of belongsToLibrary, which decides whether a record belongs to a library from
 * the record's path and library name and the library's name and path. The names must match
 * exactly, with case counted, so "midi" never joins "MIDI". When no other library shares the name,
 * that match alone decides. When the name is shared, the record's path must also lie strictly
 * inside the library folder. Spellings of one folder with "//", "." or ".." give the same answer,
 * so "/a/MIDI/../x.mid" is outside while "/a/MIDI/..x.mid" is inside. Each case is checked through
 * the overload taking a flag and through the one working the sharing out from a list.
 */
#include "catalogue/LibraryMembership.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
TEST (LibraryMembership, ASharedNameAlsoNeedsTheFolderAUniqueNameDecidesAlone)
{
    struct Case
    {
        const char* recordPath;
        const char* recordLibrary;
        const char* libraryPath;
        const char* libraryName;
        bool belongsWhenShared;
        bool belongsWhenUnique;
    };
    // "/a/MIDI2/x.mid" shows a folder holds only paths under a whole folder name, not a prefix;
    // "/a/MIDI" itself is not inside its library; a library at "/" holds everything; one with an
    // empty path holds nothing when the name is shared.
    const Case cases[] = {
        { "/a/MIDI/x.mid", "MIDI", "/a/MIDI", "MIDI", true, true },
        { "/a/MIDI/deep/x.mid", "MIDI", "/a/MIDI", "MIDI", true, true },
        { "/b/MIDI/x.mid", "MIDI", "/a/MIDI", "MIDI", false, true },
        { "/a/MIDI2/x.mid", "MIDI", "/a/MIDI", "MIDI", false, true },
        { "/a/MIDI", "MIDI", "/a/MIDI", "MIDI", false, true },
        { "/a/MIDI/x.mid", "Other", "/a/MIDI", "MIDI", false, false },
        { "/a/MIDI/x.mid", "midi", "/a/MIDI", "MIDI", false, false },
        { "/a/MIDI/x.mid", "MIDI", "", "MIDI", false, true },
        { "/a/Caf\xc3\xa9/x.mid", "Caf\xc3\xa9", "/a/Caf\xc3\xa9", "Caf\xc3\xa9", true, true },
        { "/a/Caf\xc3\xa9s/x.mid", "Caf\xc3\xa9", "/a/Caf\xc3\xa9", "Caf\xc3\xa9", false, true },
        // Spellings of the same folder, on either side.
        { "/a/MIDI/x.mid", "MIDI", "/a/MIDI/", "MIDI", true, true },
        { "/a/MIDI/x.mid", "MIDI", "/a//MIDI", "MIDI", true, true },
        { "/a/MIDI/x.mid", "MIDI", "/a/./MIDI", "MIDI", true, true },
        { "/a/MIDI/x.mid", "MIDI", "/a/../a/MIDI", "MIDI", true, true },
        { "/a/MIDI/x.mid", "MIDI", "/a/MIDI/.", "MIDI", true, true },
        { "/a//MIDI/./x.mid", "MIDI", "/a/MIDI", "MIDI", true, true },
        { "/a/MIDI/../x.mid", "MIDI", "/a/MIDI", "MIDI", false, true },
        { "/a/MIDI/..x.mid", "MIDI", "/a/MIDI", "MIDI", true, true },
        { "/a/MIDI/x.mid", "MIDI", "/", "MIDI", true, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.recordPath) + " in " + c.libraryPath);
        MIDIFileInfo record;
        // Both sides are built with fromUTF8, so the multi-byte name cases compare as the same
        // text.
        record.fullPath = juce::String::fromUTF8 (c.recordPath);
        record.libraryName = juce::String::fromUTF8 (c.recordLibrary);
        const Library library { juce::String::fromUTF8 (c.libraryName), juce::String::fromUTF8 (c.libraryPath), true, 0, false };
        EXPECT_EQ (belongsToLibrary (record, library, true), c.belongsWhenShared);
        EXPECT_EQ (belongsToLibrary (record, library, false), c.belongsWhenUnique);

        // alone gives the other library a different name and twins the same name at another
        // folder, so the list overload must agree with the flag false and true respectively.
        const std::vector<Library> alone { library, { "Else", "/else", true, 0, false } };
        const std::vector<Library> twins { library, { library.name, "/else", true, 0, false } };
        EXPECT_EQ (belongsToLibrary (record, library, alone), c.belongsWhenUnique);
        EXPECT_EQ (belongsToLibrary (record, library, twins), c.belongsWhenShared);
    }
}
} // namespace corvanta::test
