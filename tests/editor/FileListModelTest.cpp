/*
 * Tests the file list's row model on a harness editor whose first two records carry tags. Rows are
 * painted off-screen through paintRow and checked by sampling pixels or by counting pixels that
 * pass a colour test. Clicks go through clickRow, with menusShown, lastMenuTexts and
 * lastMenuResult observing and answering the context menu. The catalogue keeps both allFiles and
 * filteredFiles, so the fixture edits records in both and tests match them by fullPath. Several
 * tests narrow the search to move another record into the selected row and check what is drawn and
 * previewed there.
 */
#include "ListTestSupport.h"

#include "editor/TagColor.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
namespace
{
    // Row geometry and the colours painted pixels are compared with; the width leaves room for tag
    // pills.
    constexpr int rowWidth = 1000;
    constexpr int rowHeight = 32;
    const juce::Colour listBackground (0xff1e1e1e);
    const juce::Colour selectedBlue (0xff0078d4);
    const juce::Colour evenRowGrey (0xff242424);
    const juce::Colour starYellow (0xffffcc00);
    const juce::Colour badgeGrey (0xff3a3a3a);

    const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

    /** The fixture's editor with tags on the first two records, so that pills are drawn and
        the tag filter box offers them. */
    class FileList : public ::testing::Test, protected ListsFixture
    {
    protected:
        FileList()
        {
            // Tags go into both lists so allFiles and filteredFiles agree on them.
            for (auto* records : { &editor->catalogue.allFiles, &editor->catalogue.filteredFiles })
            {
                (*records)[0].tags = { "Piano", "Deep House" };
                (*records)[1].tags = { "Chords" };
            }
            editor->updateTagFilter();
            EditorHarness::pump (50); // the box's asynchronous change filters once
        }

        FileListModel& model() { return *editor->fileListModel; }
        juce::ListBox& list() { return *editor->fileList; }
        const MIDIFileInfo& record (int row) { return editor->catalogue.filteredFiles[(size_t) row]; }
        // Rows are unselected at full width by default and drawn over the list background, so a
        // row that paints nothing shows that colour.
        juce::Image paint (int row, bool selected = false, int width = rowWidth) { return paintRow (model(), row, width, rowHeight, selected, listBackground); }

        /** The centre of the record's first pill in row pixels. */
        juce::Point<int> firstPillCentre (int row)
        {
            // Uses the list's visible row width so the point matches where a real click lands; y
            // 16 is the middle of a 32-pixel row.
            const auto pills = FileListModel::layOutPills (record (row), list().getVisibleRowWidth());
            EXPECT_FALSE (pills.empty());
            return pills.empty() ? juce::Point<int>() : juce::Point<int> (pills[0].x + pills[0].width / 2, 16);
        }
    };
} // namespace

TEST_F (FileList, RowBackgroundsStarAndKeyBadge)
{
    // A point that only the row background covers: row 0 gets the even-row grey, row 1 the list
    // colour, and selection turns it blue.
    const juce::Point<int> plain (rowWidth - 300, 2);
    EXPECT_EQ (paint (0).getPixelAt (plain.x, plain.y), evenRowGrey);
    EXPECT_EQ (paint (1).getPixelAt (plain.x, plain.y), listBackground);
    EXPECT_EQ (paint (1, true).getPixelAt (plain.x, plain.y), selectedBlue);
    EXPECT_EQ (paint (model().getNumRows()).getPixelAt (plain.x, plain.y), listBackground) << "a row past the end draws nothing";

    // The star's centre: filled yellow for a favourite, the row colour inside an outline otherwise.
    EXPECT_NE (paint (0).getPixelAt (12, 16), starYellow);
    // Painting reads the filtered record, so setting the flag there is enough.
    editor->catalogue.filteredFiles[0].favorite = true;
    EXPECT_EQ (paint (0).getPixelAt (12, 16), starYellow);

    // The analysed badge shows its key in cyan on grey.
    editor->catalogue.filteredFiles[0].key = "C Major";
    // The text is tested by channel ranges rather than an exact colour because anti-aliased glyph
    // edges blend with the grey.
    const auto badge = paint (0);
    EXPECT_EQ (badge.getPixelAt (30, 8), badgeGrey);
    EXPECT_GT (countPixels (badge, { 28, 6, 70, 20 }, [] (juce::Colour c)
                            { return c.getGreen() > 0xc0 && c.getBlue() > 0xc0 && c.getRed() < 0x40; }),
               10);
}

TEST_F (FileList, UnanalysedRecordShowsTheSpinnerInItsBadge)
{
    // Record 2 is reloaded as unanalysed and the list refiltered; its badge box must hold greenish
    // spinner pixels, while the analysed row 1 has none there.
    reloadWithUnanalysed ({ 2 });
    editor->filterFiles();
    const auto image = paint (2);
    EXPECT_GT (countPixels (image, { 55, 8, 17, 17 }, isGreenish), 8);
    EXPECT_EQ (countPixels (paint (1), { 55, 8, 17, 17 }, isGreenish), 0);
}

TEST_F (FileList, TagPillsAreTintedWithTheirColour)
{
    // Laid out at full row width so both of record 0's pills fit.
    const auto pills = FileListModel::layOutPills (record (0), rowWidth);
    ASSERT_EQ (pills.size(), 2u);
    const auto image = paint (0);

    // Inside the pill, clear of its outline and its text: the tag colour at alpha 0x4c over the row.
    for (const auto& pill : pills)
    {
        // A tolerance of 2 per channel absorbs rounding in the renderer's blend.
        const auto expected = evenRowGrey.overlaidWith (getTagColor (record (0).tags[pill.tagIndex]).withAlpha ((juce::uint8) 0x4c));
        const auto seen = image.getPixelAt (pill.x + 3, 8);
        EXPECT_NEAR (seen.getRed(), expected.getRed(), 2) << pill.tagIndex;
        EXPECT_NEAR (seen.getGreen(), expected.getGreen(), 2) << pill.tagIndex;
        EXPECT_NEAR (seen.getBlue(), expected.getBlue(), 2) << pill.tagIndex;
    }

    // A narrow row has no room before W - 200: no pill drawn, none hit.
    EXPECT_TRUE (FileListModel::layOutPills (record (0), 360).empty());
}

TEST_F (FileList, PlayingRowShowsElapsedAndTotalInGreen)
{
    // The duration text sits in the right 95 pixels; green there means the elapsed-and-total form.
    const juce::Rectangle<int> durationBox (rowWidth - 95, 0, 90, rowHeight);
    // Selecting and previewing alone draws no green until isPlaying, fileLoaded and
    // previewProgress are set.
    editor->selectAndPreview (1);
    EXPECT_EQ (countPixels (paint (1, true), durationBox, isGreenish), 0);

    editor->isPlaying = true;
    editor->fileLoaded = true;
    editor->previewProgress = 0.5;
    EXPECT_GT (countPixels (paint (1, true), durationBox, isGreenish), 20);
    EXPECT_EQ (countPixels (paint (2), durationBox, isGreenish), 0) << "only the selected row plays";
}

TEST_F (FileList, NamesInScriptsTheInterfaceFaceLacksAreDrawn)
{
    // Characters without a glyph would all come out as the same box (or as nothing).
    const juce::Rectangle<int> nameBox (175, 0, 120, rowHeight);
    // Renders row 2 under the given name and keeps only the name column, so names can be compared
    // by shape.
    const auto nameImage = [this, nameBox] (const juce::String& name)
    {
        editor->catalogue.filteredFiles[2].fileName = name;
        return paint (2).getClippedImage (nameBox);
    };
    const auto differingPixels = [] (const juce::Image& a, const juce::Image& b)
    {
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return differing;
    };
    // A private-use code point no font has, repeated to make a name of missing glyphs.
    const auto unassigned = juce::String::charToString ((juce::juce_wchar) 0x10fffd);

    const auto night = nameImage (juce::String::fromUTF8 ("夜のピアノ.mid"));
    const auto morning = nameImage (juce::String::fromUTF8 ("朝のピアノ.mid"));
    const auto boxes = nameImage (juce::String::repeatedString (unassigned, 5) + ".mid");
    // The name must be drawn at all, two names differing only in their first character must differ
    // in pixels, and neither may match a row of missing glyphs.
    EXPECT_GT (countPixels (night, night.getBounds(), [] (juce::Colour c)
                            { return c.getBrightness() > 0.5f; }),
               60);
    EXPECT_GT (differingPixels (night, morning), 20) << "the first character has a shape of its own";
    EXPECT_GT (differingPixels (night, boxes), 60);
}

TEST_F (FileList, StarClickTogglesTheFavouriteAndSavesIt)
{
    // The toggle is saved to this file, which is read back after each click.
    const auto favourites = h.home.storeFolder().getChildFile ("favorites.txt");
    const auto path = record (2).fullPath;

    // (12, 16) is the star's centre; the click must not open a menu.
    clickRow (list(), 2, { 12, 16 }, leftButton);
    EXPECT_TRUE (record (2).favorite);
    // The flag must reach allFiles too, found by path since the two lists need not share indices.
    const auto inCatalogue = std::find_if (editor->catalogue.allFiles.begin(), editor->catalogue.allFiles.end(), [&] (const MIDIFileInfo& r)
                                           { return r.fullPath == path; });
    ASSERT_NE (inCatalogue, editor->catalogue.allFiles.end());
    EXPECT_TRUE (inCatalogue->favorite);
    EXPECT_TRUE (favourites.loadFileAsString().contains (path));
    EXPECT_EQ (menusShown, 0);

    // A second click clears the flag and removes the path from the file.
    clickRow (list(), 2, { 12, 16 }, leftButton);
    EXPECT_FALSE (record (2).favorite);
    EXPECT_FALSE (favourites.loadFileAsString().contains (path));
}

TEST_F (FileList, PillClickPicksTheTagFilterAndLeavesTheStarAlone)
{
    // Row 1 carries a single tag, so picking it leaves one matching row; that row's star must stay
    // unset.
    const auto centre = firstPillCentre (1);
    clickRow (list(), 1, centre, leftButton);
    // The box text may carry a count in parentheses, so only the part before " (" is compared.
    EXPECT_EQ (editor->tagFilterCombo.getText().upToFirstOccurrenceOf (" (", false, false), "Chords");
    ASSERT_EQ (h.rows(), 1);
    EXPECT_FALSE (record (0).favorite);
    EXPECT_EQ (menusShown, 0);
}

TEST_F (FileList, RightClickOffersRevealAndFollowsTheRow)
{
    juce::Array<juce::File> revealed;
    // Replacing revealFile records the chosen file instead of showing it.
    model().revealFile = [&] (const juce::File& f)
    { revealed.add (f); };

    clickRow (list(), 3, { 12, 16 }, rightButton); // the star column too
    ASSERT_EQ (menusShown, 1);
    // A right-click opens only the menu, even over the star, so the favourite stays unset.
    EXPECT_EQ (lastMenuTexts(), juce::StringArray ({ "1 Reveal in Finder" }));
    EXPECT_FALSE (record (3).favorite);
    lastMenuResult (FileListModel::revealItem);
    ASSERT_EQ (revealed.size(), 1);
    EXPECT_EQ (revealed[0].getFullPathName(), record (3).fullPath);

    // The list shrank while the menu was open: the choice names no row and does nothing.
    clickRow (list(), 3, { 400, 16 }, rightButton);
    // Searching "alpha" leaves one row, so row 3 no longer exists when the choice arrives.
    editor->searchBox.setText ("alpha", true);
    EditorHarness::pump (50);
    ASSERT_EQ (h.rows(), 1);
    lastMenuResult (FileListModel::revealItem);
    EXPECT_EQ (revealed.size(), 1);
}

TEST_F (FileList, PlainClickEndsTheHeldNotesOnly)
{
    clickRow (list(), 1, { 700, 16 }, leftButton); // selects and previews
    // Clearing the flag first shows that the second click, on the row already previewed, is what
    // sets it.
    h.player->needsAllNotesOff = false;
    clickRow (list(), 1, { 700, 16 }, leftButton);
    EXPECT_TRUE (h.player->needsAllNotesOff.load());
    EXPECT_EQ (menusShown, 0);
}

TEST_F (FileList, SelectedRowHoldingAnotherRecordShowsNoProgressAndPreviewsOnClickOrReturn)
{
    const juce::Rectangle<int> durationBox (rowWidth - 95, 0, 90, rowHeight);
    // The path the player has loaded tells which record is actually previewed.
    const auto loaded = [this]
    { return h.player->loadedFilePath; };
    editor->selectAndPreview (0);
    ASSERT_EQ (record (0).fileName, "alpha.mid");
    editor->isPlaying = true;
    editor->previewProgress = 0.5;

    // The search keeps the row number while another record moves into it.
    editor->searchBox.setText ("bravo", true);
    EditorHarness::pump (50);
    ASSERT_EQ (h.rows(), 1);
    ASSERT_EQ (editor->catalogue.selectedFileIndex, 0);
    ASSERT_EQ (record (0).fileName, "bravo.mid");
    // The player still holds alpha while bravo sits in selected row 0, so no progress may be drawn
    // there.
    ASSERT_TRUE (loaded().endsWith ("alpha.mid"));
    EXPECT_EQ (countPixels (paint (0, true), durationBox, isGreenish), 0) << "bravo is not playing";

    // Clicking the row now previews bravo, and the green progress appears.
    clickRow (list(), 0, { 700, 16 }, leftButton);
    EXPECT_EQ (loaded(), record (0).fullPath);
    EXPECT_GT (countPixels (paint (0, true), durationBox, isGreenish), 20);

    // Once it is the previewed file, a click only ends the held notes again.
    const auto played = editor->catalogue.recentlyPlayed.size();
    h.player->needsAllNotesOff = false;
    clickRow (list(), 0, { 700, 16 }, leftButton);
    EXPECT_TRUE (h.player->needsAllNotesOff.load());
    EXPECT_EQ (editor->catalogue.recentlyPlayed.size(), played);

    // Another search moves charlie into the row; Return previews it.
    editor->searchBox.setText ("charlie", true);
    EditorHarness::pump (50);
    ASSERT_EQ (record (editor->catalogue.selectedFileIndex).fileName, "charlie.mid");
    EXPECT_EQ (countPixels (paint (0, true), durationBox, isGreenish), 0) << "charlie is not playing";
    // Returning true means the editor used the key.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (loaded().endsWith ("charlie.mid"));

    // Cleared, the list shows charlie's row still selected, with its progress.
    editor->searchBox.setText ("", true);
    EditorHarness::pump (50);
    ASSERT_EQ (record (editor->catalogue.selectedFileIndex).fileName, "charlie.mid");
    // The list's selection follows the catalogue's selected index after refiltering.
    EXPECT_EQ (editor->fileList->getSelectedRow(), editor->catalogue.selectedFileIndex);
    EXPECT_GT (countPixels (paint (editor->catalogue.selectedFileIndex, true), durationBox, isGreenish), 20);
}

TEST_F (FileList, DragDescriptionIsTheFirstSelectedPath)
{
    juce::SparseSet<int> rows;
    // An empty selection gives a void description.
    EXPECT_TRUE (model().getDragSourceDescription (rows).isVoid());
    // The range {2, 4} holds rows 2 and 3; only the first row's path is given.
    rows.addRange ({ 2, 4 });
    EXPECT_EQ (model().getDragSourceDescription (rows).toString(), record (2).fullPath);
    juce::SparseSet<int> outside;
    // Rows past the end give void rather than a path.
    outside.addRange ({ 50, 51 });
    EXPECT_TRUE (model().getDragSourceDescription (outside).isVoid());
}
} // namespace corvanta::test
