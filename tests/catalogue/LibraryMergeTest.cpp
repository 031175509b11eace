#include "CatalogueTestHost.h"

namespace corvanta::test
{
using LibraryMerge = CatalogueTest;

// Only "/" separates the parts of a path on Linux: a folder whose name holds a backslash is
// a folder of its own, neither inside its namesake without one nor holding it.
TEST_F (LibraryMerge, ABackslashIsPartOfAFoldersName)
{
    const struct
    {
        const char* what;
        const char* library;
        const char* chosen;
        std::vector<const char*> librariesAfter;
        int rescanned; // the library walked again, -1: the chosen folder was added
    } cases[] {
        { "a folder beside a\\b", "a\\b", "a", { "a\\b", "a" }, -1 },
        { "a\\b beside a", "a", "a\\b", { "a", "a\\b" }, -1 },
        { "a\\ beside a", "a", "a\\", { "a", "a\\" }, -1 },
        { "a folder inside a\\b", "a\\b", "a\\b/inner", { "a\\b" }, 0 },
        { "a\\b holding the library", "a\\b/inner", "a\\b", { "a\\b" }, 0 },
        { "a folder inside a", "a", "a/b", { "a" }, 0 },
    };

    int serial = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        makeCatalogue();
        const juce::String top (serial++);
        const auto under = [&] (const char* relative)
        { return folder (top + "/" + relative); };

        catalogue->addLibraryFolder (under (c.library));
        walkToEnd();
        host.calls.clear();

        catalogue->addLibraryFolder (under (c.chosen));
        EXPECT_EQ (catalogue->libraries.size(), c.librariesAfter.size());
        if (catalogue->libraries.size() != c.librariesAfter.size())
            continue;
        for (size_t i = 0; i < c.librariesAfter.size(); ++i)
        {
            const auto expected = under (c.librariesAfter[i]);
            EXPECT_EQ (catalogue->libraries[i].path, expected.getFullPathName());
            EXPECT_EQ (catalogue->libraries[i].name, expected.getFileName());
        }
        EXPECT_EQ (host.count ("sort"), c.rescanned >= 0 ? 1 : 0);
        ASSERT_TRUE (catalogue->isScanning);
        EXPECT_EQ (catalogue->scanningLibraryIndex, c.rescanned >= 0 ? (size_t) c.rescanned : catalogue->libraries.size() - 1);
        walkToEnd();
    }
}
} // namespace corvanta::test
