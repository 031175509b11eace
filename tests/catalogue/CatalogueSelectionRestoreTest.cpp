#include "CapturedLines.h"
#include "CatalogueTestHost.h"

namespace corvanta::test
{
namespace
{
    MIDIFileInfo record (const juce::String& path, const juce::String& library, const juce::String& key)
    {
        MIDIFileInfo info;
        info.fullPath = path;
        info.fileName = juce::File (path).getFileName();
        info.libraryName = library;
        info.key = key;
        info.analyzed = true;
        info.duration = 1.0;
        return info;
    }

    /** Keeps the filter runs' diagnostic lines out of the test's output while it lives. */
    struct QuietDiagnostics
    {
        QuietDiagnostics() { captureDiagnosticLines(); }
        ~QuietDiagnostics() { capturedDiagnosticLines(); }
    };
} // namespace

using CatalogueSelectionRestore = CatalogueTest;

// A path held by two records whose first is hidden: the previewed file, back in the list
// after a run left it out, takes the selection back on the row of the record that is
// listed, found through the catalogue's own look-up.
TEST_F (CatalogueSelectionRestore, APreviewedFileHeldTwiceReturnsToItsListedRecord)
{
    const juce::String twice = "/lib/b/twice.mid";
    const auto makeRecords = [&]
    {
        return std::vector<MIDIFileInfo> {
            record (twice, "Old", "C Major"),
            record ("/lib/b/alpha.mid", "B", "A Minor"),
            record ("/lib/b/beta.mid", "B", "A Minor"),
            record (twice, "B", "A Minor"),
            record ("/lib/b/gamma.mid", "B", "A Minor"),
        };
    };

    FilterSettings keyFilter;
    keyFilter.keyFilterId = 2;
    keyFilter.keyFilterText = "A Minor (4)";

    const struct
    {
        const char* what;
        bool oldEnabled;
        int view;
        FilterSettings settings;
    } cases[] {
        { "its library disabled", false, 0, {} },
        { "another library's view", true, 4, {} },
        { "the key filter", true, 0, keyFilter },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        makeCatalogue();
        host.loadedPath = {};
        host.fileLoaded = false;
        catalogue->libraries = { { "Old", "/lib", c.oldEnabled, 0, false }, { "B", "/lib/b", true, 0, false } };
        catalogue->allFiles = makeRecords();
        catalogue->selectedLibraryIndex = c.view;
        host.settings = c.settings;

        const QuietDiagnostics quiet;
        host.filterFiles();
        const auto& rows = catalogue->filteredFiles;
        ASSERT_EQ (rows.size(), 4u);
        ASSERT_EQ (rows[2].fullPath, twice);

        // The listed record previewed.
        catalogue->selectedFileIndex = 2;
        catalogue->displacedPreviewPath = {};
        host.loadedPath = twice;
        host.fileLoaded = true;
        host.filterFiles();
        ASSERT_EQ (catalogue->selectedFileIndex, 2);

        // A search that leaves it out moves the selection off it...
        host.settings.searchText = "a.mid";
        host.filterFiles();
        ASSERT_EQ (rows.size(), 3u);
        ASSERT_EQ (catalogue->displacedPreviewPath, twice);
        ASSERT_NE (rows[(size_t) catalogue->selectedFileIndex].fullPath, twice);

        // ... and the search emptied gives it back.
        host.settings.searchText = {};
        host.filterFiles();
        ASSERT_EQ (rows.size(), 4u);
        EXPECT_EQ (catalogue->selectedFileIndex, 2);
        EXPECT_EQ (rows[(size_t) catalogue->selectedFileIndex].fullPath, twice);
        EXPECT_TRUE (catalogue->displacedPreviewPath.isEmpty());
    }
}
} // namespace corvanta::test
