/*
 * Tests the editor's sidebar list model, whose first rows are fixed views and whose later rows are
 * one per library. The fixture holds four catalogued files in one library. Each test paints a
 * single row into an image and looks for colours in fixed pixel regions, reads counts and
 * right-edge states straight from the model, or clicks real row components. Menus are captured,
 * not shown, so a test calls lastMenuResult itself to stand in for a menu choice.
 */
#include "ListTestSupport.h"

#include "editor/SpinnerDots.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
namespace
{
    // Row size used for every paint. rightEdge below spans x 142 to 187, the area where a row
    // draws its count, progress bar or spinner.
    constexpr int rowWidth = 192;
    constexpr int rowHeight = 28;
    // Every row is painted over this colour, so a pixel the row leaves alone compares equal to it
    // exactly.
    const juce::Colour sidebar (0xff2a2a2a);
    const juce::Rectangle<int> rightEdge { rowWidth - 50, 0, 45, rowHeight };

    class LibraryList : public ::testing::Test, protected ListsFixture
    {
    protected:
        LibraryListModel& model() { return *editor->libraryListModel; }
        juce::Image paint (int row, bool selected = false) { return paintRow (model(), row, rowWidth, rowHeight, selected, sidebar); }

        // Red must be above 0x50 and within 8 of both other channels, so the dark sidebar (0x2a)
        // and the selection grey (0x3a) do not count; only lighter text and icon greys do.
        static bool isGrey (juce::Colour c) { return c.getRed() > 0x50 && std::abs (c.getRed() - c.getGreen()) < 8 && std::abs (c.getRed() - c.getBlue()) < 8; }
    };

    // Button states for the synthetic mouse events sent by clickRow.
    const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
} // namespace

TEST_F (LibraryList, RowsAreTheThreeViewsThenTheLibraries)
{
    EXPECT_EQ (model().getNumRows(), 4);
    // Removing the only library leaves just the fixed rows, so the count goes from 4 to 3.
    editor->catalogue.libraryMenuCallback (LibraryListModel::removeItem, 0);
    EXPECT_EQ (model().getNumRows(), 3);
}

TEST_F (LibraryList, TheViewRowIsBlueAnotherSelectedRowGreyOthersUnpainted)
{
    editor->catalogue.selectedLibraryIndex = 1;
    // x = 132 sits left of the right-edge area, near the top of the row, so it samples the row
    // background and not its text.
    const auto probe = juce::Point<int> (rowWidth - 60, 2);

    // The row equal to selectedLibraryIndex is blue whether or not the list marks it selected.
    // Another selected row is dark grey, and any other row keeps the sidebar colour.
    EXPECT_EQ (paint (1).getPixelAt (probe.x, probe.y), juce::Colour (0xff0078d4));
    EXPECT_EQ (paint (1, true).getPixelAt (probe.x, probe.y), juce::Colour (0xff0078d4));
    EXPECT_EQ (paint (3, true).getPixelAt (probe.x, probe.y), juce::Colour (0xff3a3a3a));
    EXPECT_EQ (paint (0).getPixelAt (probe.x, probe.y), sidebar);

    editor->catalogue.selectedLibraryIndex = 9; // past the last row: nothing is the view
    for (int row = 0; row < model().getNumRows(); ++row)
        EXPECT_EQ (paint (row).getPixelAt (probe.x, probe.y), sidebar) << row;
}

TEST_F (LibraryList, IconsAndNamesAreDrawn)
{
    for (int row = 0; row < model().getNumRows(); ++row)
    {
        const auto image = paint (row);
        // Fixed rows draw an orange icon, library rows a grey one, inside x 4 to 24. The name text
        // is near-white inside x 26 to 86.
        const bool orangeIcon = row < LibraryListModel::fixedRows;
        EXPECT_GT (countPixels (image, { 4, 0, 20, rowHeight }, [&] (juce::Colour c)
                                { return orangeIcon ? (c.getRed() > 0xc0 && c.getGreen() > 0x60 && c.getBlue() < 0x40) : isGrey (c); }),
                   4)
            << row;
        EXPECT_GT (countPixels (image, { 26, 0, 60, rowHeight }, [] (juce::Colour c)
                                { return c.getBrightness() > 0.9f; }),
                   4)
            << row;
    }
}

TEST_F (LibraryList, CountsOfTheViewsAndOfALibrary)
{
    auto& catalogue = editor->catalogue;
    catalogue.allFiles[0].favorite = true;
    catalogue.allFiles[2].favorite = true;
    // The missing path matches no catalogued file. So "Recent" counts 2 of its 3 entries.
    catalogue.recentlyPlayed = { catalogue.allFiles[1].fullPath, "/nowhere/gone.mid", catalogue.allFiles[3].fullPath };
    catalogue.libraries[0].fileCount = 7; // the library's own count, not its records
    catalogue.selectedLibraryIndex = 9; // no blue row under the grey counts

    // All = 4 files, Favourites = 2 (files 0 and 2), Recent = 2, and the library row shows its
    // stored fileCount of 7.
    EXPECT_EQ (model().countOf (0), 4);
    EXPECT_EQ (model().countOf (1), 2);
    EXPECT_EQ (model().countOf (2), 2);
    EXPECT_EQ (model().countOf (3), 7);

    for (int row = 0; row < model().getNumRows(); ++row)
    {
        // With no scan running and an empty queue, every row shows its count in grey, with no
        // green.
        EXPECT_EQ (model().rightEdgeOf (row), LibraryListModel::RightEdge::count) << row;
        const auto image = paint (row);
        EXPECT_GT (countPixels (image, rightEdge, isGrey), 4) << row;
        EXPECT_EQ (countPixels (image, rightEdge, isGreenish), 0) << row;
    }
}

TEST_F (LibraryList, PartlyAnalysedLibraryShowsProgressEvenWhileWalked)
{
    // Records 1 and 2 of 4 are marked unanalysed. The row reports analysed over total as "2 / 4".
    reloadWithUnanalysed ({ 1, 2 });
    auto& catalogue = editor->catalogue;
    ASSERT_FALSE (catalogue.analysisQueue.empty());
    catalogue.libraries[0].scanning = true;

    EXPECT_EQ (model().progressTextOf (3), "2 / 4");
    // A partly analysed library shows progress even though it is scanning. The "All" row shows the
    // spinner instead, with no progress text.
    EXPECT_EQ (model().rightEdgeOf (3), LibraryListModel::RightEdge::progress);
    const auto image = paint (3);
    EXPECT_GT (countPixels (image, { rowWidth - 80, 0, 75, rowHeight }, isGreenish), 8);

    EXPECT_EQ (model().rightEdgeOf (0), LibraryListModel::RightEdge::spinner);
    EXPECT_EQ (model().progressTextOf (0), "");
}

TEST_F (LibraryList, WalkOrQueuedAnalysisShowsTheSpinnerUntilAllIsDone)
{
    auto& catalogue = editor->catalogue;
    catalogue.libraries[0].scanning = true;
    // A library row spins while its library is being scanned.
    EXPECT_EQ (model().rightEdgeOf (3), LibraryListModel::RightEdge::spinner);

    catalogue.libraries[0].scanning = false;
    catalogue.analysisQueue.push_back ({ catalogue.allFiles[0].fullPath, catalogue.allFiles[0].libraryName });
    // The queue names a record already analysed: "All" still spins.
    EXPECT_EQ (model().rightEdgeOf (0), LibraryListModel::RightEdge::spinner);
    // A non-empty queue makes only the "All" row spin. Favourites and Recent keep their counts.
    EXPECT_EQ (model().rightEdgeOf (1), LibraryListModel::RightEdge::count);
    EXPECT_EQ (model().rightEdgeOf (2), LibraryListModel::RightEdge::count);

    catalogue.analysisQueue.clear();
    EXPECT_EQ (model().rightEdgeOf (0), LibraryListModel::RightEdge::count);
    EXPECT_EQ (model().rightEdgeOf (3), LibraryListModel::RightEdge::count);
}

TEST_F (LibraryList, SpinnerDotsFadeBehindThePhase)
{
    editor->catalogue.libraries[0].scanning = true;
    editor->spinnerPhase = 2;
    const auto image = paint (3);
    // The spinner's dots lie on a radius of 6 around (167, 14).
    const juce::Point<float> centre { rowWidth - 25.0f, rowHeight * 0.5f };

    auto greenAt = [&] (int dot)
    {
        const auto at = SpinnerDots::dotCentre (centre, 6.0f, dot);
        return (int) image.getPixelAt ((int) std::floor (at.x - 0.5f), (int) std::floor (at.y - 0.5f)).getGreen();
    };
    const int bright = greenAt (2); // below the centre, opaque
    const int before = greenAt (0); // two behind: alpha 0.76
    const int faint = greenAt (4); // six behind: alpha 0.28
    EXPECT_NEAR (bright, 0xcc, 12);
    EXPECT_GT (bright, before);
    EXPECT_GT (before, faint);
    // While spinning, no grey count text is drawn in the right edge.
    EXPECT_EQ (countPixels (image, rightEdge, isGrey), 0);

    struct Case
    {
        int phase, dot, alpha;
    };
    // The dots wrap modulo 8: phases 13 and -3 both land on 5. Dot 7 is one step behind phase 0
    // (224), and dot 1 is seven behind (41).
    for (const auto& c : { Case { 0, 0, 255 }, Case { 0, 7, 224 }, Case { 0, 1, 41 }, Case { 5, 5, 255 }, Case { 5, 6, 41 }, Case { 13, 5, 255 }, Case { -3, 5, 255 } })
        EXPECT_EQ (SpinnerDots::dotAlpha (c.phase, c.dot), c.alpha) << c.phase << " " << c.dot;
}

TEST_F (LibraryList, LeftClickChoosesTheViewFiltersAndSaves)
{
    auto& catalogue = editor->catalogue;
    catalogue.allFiles[2].favorite = true;
    const auto uiState = h.home.storeFolder().getChildFile ("uistate.json");

    // Clicking Favourites shows only file 2 in the file list and writes the new index to
    // uistate.json.
    clickRow (editor->libraryList, 1, { 40, 10 }, leftButton);
    EXPECT_EQ (catalogue.selectedLibraryIndex, 1);
    ASSERT_EQ (h.rows(), 1);
    EXPECT_EQ (h.pathOfRow (0), catalogue.allFiles[2].fullPath);
    EXPECT_EQ ((int) juce::JSON::parse (uiState)["selectedLibraryIndex"], 1);

    clickRow (editor->libraryList, 3, { 40, 10 }, leftButton);
    EXPECT_EQ (catalogue.selectedLibraryIndex, 3);
    // The library row lists all four of its files. Left clicks never open a menu.
    EXPECT_EQ (h.rows(), 4);
    EXPECT_EQ ((int) juce::JSON::parse (uiState)["selectedLibraryIndex"], 3);
    EXPECT_EQ (menusShown, 0);
}

TEST_F (LibraryList, RightClickOpensTheLibraryMenuOnlyOnLibraryRows)
{
    // Right clicks on fixed rows open no menu and leave the view unchanged.
    for (int row = 0; row < LibraryListModel::fixedRows; ++row)
        clickRow (editor->libraryList, row, { 40, 10 }, rightButton);
    EXPECT_EQ (menusShown, 0);
    EXPECT_EQ (editor->catalogue.selectedLibraryIndex, 0);

    clickRow (editor->libraryList, 3, { 40, 10 }, rightButton);
    ASSERT_EQ (menusShown, 1);
    // Each entry reads as item ID then text. The enable item reads "Disable" while the library is
    // enabled.
    EXPECT_EQ (lastMenuTexts(), juce::StringArray ({ "1 Reveal in Finder", "2 Refresh", "3 Disable", "4 Remove" }));
    EXPECT_EQ (editor->catalogue.selectedLibraryIndex, 0);

    // Choosing the enable item turns the library off and saves that to libraries.json.
    lastMenuResult (LibraryListModel::enableItem);
    EXPECT_FALSE (editor->catalogue.libraries[0].enabled);
    const auto stored = juce::JSON::parse (h.home.storeFolder().getChildFile ("libraries.json"));
    EXPECT_FALSE ((bool) stored["libraries"][0]["enabled"]);

    // A disabled library looks the same; only its menu says "Enable".
    editor->catalogue.selectedLibraryIndex = 0;
    const auto disabledRow = paint (3);
    editor->catalogue.libraries[0].enabled = true;
    const auto enabledRow = paint (3);
    editor->catalogue.libraries[0].enabled = false;
    for (int y = 0; y < rowHeight; ++y)
        for (int x = 0; x < rowWidth; ++x)
            ASSERT_EQ (disabledRow.getPixelAt (x, y), enabledRow.getPixelAt (x, y)) << x << "," << y;

    clickRow (editor->libraryList, 3, { 40, 10 }, rightButton);
    EXPECT_TRUE (lastMenuTexts().contains ("3 Enable"));
    // A result of 0 is a dismissed menu and changes nothing.
    lastMenuResult (0); // dismissed
    EXPECT_FALSE (editor->catalogue.libraries[0].enabled);
}

TEST_F (LibraryList, AMenuChoiceFollowsItsLibraryOrIsDropped)
{
    auto& catalogue = editor->catalogue;
    const auto secondFolder = h.home.folder().getChildFile ("Second");
    secondFolder.createDirectory();
    catalogue.addLibraryFolder (secondFolder);
    ASSERT_EQ (catalogue.libraries.size(), 2u);

    // Row 4 is the second library. Its callback is copied so that later menus do not replace it.
    clickRow (editor->libraryList, 4, { 40, 10 }, rightButton);
    ASSERT_EQ (menusShown, 1);
    auto disableSecond = lastMenuResult;

    // The first library goes while the menu is open: the choice still reaches "Second".
    catalogue.libraryMenuCallback (LibraryListModel::removeItem, 0);
    ASSERT_EQ (catalogue.libraries.size(), 1u);
    ASSERT_TRUE (catalogue.libraries[0].enabled);
    // The choice still reaches "Second" after removing index 0 shifted it to index 0.
    disableSecond (LibraryListModel::enableItem);
    EXPECT_FALSE (catalogue.libraries[0].enabled);

    clickRow (editor->libraryList, 3, { 40, 10 }, rightButton);
    auto removeSecond = lastMenuResult;
    catalogue.libraryMenuCallback (LibraryListModel::removeItem, 0);
    // "Second" was just removed, so this choice finds no library and changes nothing.
    removeSecond (LibraryListModel::removeItem); // names no library any more
    EXPECT_TRUE (catalogue.libraries.empty());

    h.close();
    // The callback must still be callable after the harness has closed the editor.
    removeSecond (LibraryListModel::refreshItem); // the editor is gone
}
} // namespace corvanta::test
