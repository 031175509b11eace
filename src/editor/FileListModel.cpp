/*
 * Paints and handles the file list's rows, reading each row from the editor catalogue's filtered
 * records at paint and click time, so row numbers always index filteredFiles. layOutPills places
 * the tag pills from the row width and serves both painting and hit-testing, so a click lands on
 * the pill that was drawn. A click is routed by its x position and button: a pill sets the tag
 * filter combo, the star column toggles the favourite in both record lists and saves, a right
 * click opens an asynchronous menu, and any other click previews the record or cuts its sounding
 * notes. A selection change previews the row unless the editor has set suppressSelectionChange,
 * and a drag carries the first row's full path.
 */
#include "editor/FileListModel.h"

#include "catalogue/FilterTextCuts.h"
#include "editor/CorvantaEditor.h"
#include "editor/FileRowText.h"
#include "editor/SpinnerDots.h"
#include "editor/TagColor.h"
#include "platform/InterfaceFonts.h"
#include "platform/RevealInFileManager.h"

#include <cmath>

namespace corvanta
{
namespace
{
    constexpr juce::uint32 selectedRowColour = 0xff0078d4;
    constexpr juce::uint32 evenRowColour = 0xff242424;
    constexpr juce::uint32 favouriteColour = 0xffffcc00;
    constexpr juce::uint32 starOutlineColour = 0xff666666;
    constexpr juce::uint32 badgeColour = 0xff3a3a3a;
    constexpr juce::uint32 relativeKeyColour = 0xffff9944;
    constexpr juce::uint32 sizeColour = 0xff888888;
    constexpr juce::uint32 playingColour = 0xff00cc88;

    // Left edge of the name column. To its left lie the star (up to x 23), the key badge (28 to
    // 98) and the relative key (102 to 172).
    constexpr int nameLeft = 175;
    constexpr int pillTop = 6;
    constexpr int pillHeight = 20;
    const juce::Rectangle<int> keyBadge { 28, 6, 70, 20 };

    // Ten points alternate between radius 7 and radius 2.8, each 36 degrees apart and starting
    // straight up at -90 degrees, so the closed path is a five-pointed star centred on the given
    // point.
    juce::Path starPath (float centreX, float centreY)
    {
        juce::Path star;
        for (int point = 0; point < 10; ++point)
        {
            const auto radius = point % 2 == 0 ? 7.0f : 2.8f;
            const auto angle = juce::degreesToRadians (-90.0f + 36.0f * (float) point);
            const juce::Point<float> at { centreX + radius * std::cos (angle), centreY + radius * std::sin (angle) };
            if (point == 0)
                star.startNewSubPath (at);
            else
                star.lineTo (at);
        }
        star.closeSubPath();
        return star;
    }

    /** Pill text: the pill's colour two thirds of the way to white. */
    juce::Colour pillTextColour (juce::Colour c)
    {
        // Each channel keeps two thirds of its distance from 255, so 0 becomes 85 and 150 becomes
        // 185.
        auto lighten = [] (juce::uint8 component)
        { return (juce::uint8) (255.0f - (255.0f - (float) component) * 2.0f / 3.0f); };
        return juce::Colour (lighten (c.getRed()), lighten (c.getGreen()), lighten (c.getBlue()));
    }
} // namespace

// revealFile starts as the platform reveal; it is a plain member so that other code can swap it.
FileListModel::FileListModel (CorvantaEditor& owner)
    : revealFile ([] (const juce::File& file)
                  { revealInFileManager (file); })
    , editor (owner)
{
}

int FileListModel::getNumRows()
{
    return (int) editor.catalogue.filteredFiles.size();
}

//==============================================================================
std::vector<FileListModel::TagPill> FileListModel::layOutPills (const MIDIFileInfo& record, int rowWidth)
{
    // A record without tags gets an empty layout, and painting and hit-testing then do nothing.
    std::vector<TagPill> pills;
    if (record.tags.isEmpty())
        return pills;

    // Never left of the name column: in a narrow list the name box has no width and the
    // pills would otherwise run over the star and the key badge.
    const auto nameWidth = (int) std::ceil (InterfaceFonts::getFont (13.0f).getStringWidthFloat (record.fileName));
    // The pills start 10 px after the name, but never past the name box's width (rowWidth - 530)
    // and never left of nameLeft. For a row 800 wide and a name 120 wide: min(130, 270) = 130, so
    // x = 305. For a row 500 wide, 500 - 530 is negative, so x stays at 175.
    int x = nameLeft + juce::jmax (0, juce::jmin (nameWidth + 10, rowWidth - 530));
    // Pills must end before rowWidth - 200, which keeps them clear of the size column starting at
    // width - 190.
    const int limit = rowWidth - 200;
    const auto tagFont = InterfaceFonts::getFont (10.0f);

    // The first tag that does not fit ends the layout, so a shorter tag after it also gets no
    // pill.
    for (int i = 0; i < record.tags.size() && x < limit; ++i)
    {
        const auto textWidth = (int) tagFont.getStringWidthFloat (record.tags[i]);
        // A pill is its text plus 5 px padding on each side. x then advances by text + 14, which
        // leaves a 4 px gap: for 40 px of text the pill is 50 wide and the next one starts 54 px
        // later.
        const int pillWidth = textWidth + 10;
        if (x + pillWidth > limit)
            break;

        pills.push_back ({ i, x, pillWidth });
        x += textWidth + 14;
    }
    return pills;
}

//==============================================================================
void FileListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // A row outside the filtered list paints nothing rather than indexing past its end.
    if (row < 0 || row >= getNumRows())
        return;

    const auto& record = editor.catalogue.filteredFiles[(size_t) row];

    // The selection fill wins over the stripe, and odd unselected rows keep the list's own
    // background.
    if (rowIsSelected)
        g.fillAll (juce::Colour (selectedRowColour));
    else if (row % 2 == 0)
        g.fillAll (juce::Colour (evenRowColour));

    paintStar (g, record, height);
    paintKeyBadge (g, record);

    if (record.relativeKey.isNotEmpty())
    {
        g.setColour (juce::Colour (relativeKeyColour));
        g.setFont (InterfaceFonts::getFont (12.0f));
        // The relative key sits in parentheses in the 102 to 172 box, between the badge and the
        // name.
        g.drawText ("(" + record.relativeKey + ")", 102, 6, 70, 20, juce::Justification::centredLeft, true);
    }

    g.setColour (juce::Colours::white);
    g.setFont (InterfaceFonts::getFont (13.0f));
    // The name box ends at width - 355 and shrinks to zero width in a narrow list, which is why
    // layOutPills never starts a pill left of nameLeft.
    g.drawText (record.fileName, nameLeft, 0, juce::jmax (0, width - 530), height, juce::Justification::centredLeft, true);

    // Pills are drawn after the name so they lie over any clipped name text.
    paintTagPills (g, record, width);
    paintColumns (g, row, record, width, height);
}

void FileListModel::paintStar (juce::Graphics& g, const MIDIFileInfo& record, int height) const
{
    // Centred at x 12 with an outer radius of 7, the star ends at x 19, inside the star column
    // that clicks test against (x at most 23).
    const auto star = starPath (12.0f, (float) height / 2.0f);
    if (record.favorite)
    {
        g.setColour (juce::Colour (favouriteColour));
        g.fillPath (star);
    }
    else
    {
        g.setColour (juce::Colour (starOutlineColour));
        g.strokePath (star, juce::PathStrokeType (1.0f));
    }
}

void FileListModel::paintKeyBadge (juce::Graphics& g, const MIDIFileInfo& record) const
{
    g.setColour (juce::Colour (badgeColour));
    g.fillRoundedRectangle (keyBadge.toFloat(), 4.0f);

    // An unanalysed record shows the spinner instead of the key. Its frame comes from
    // editor.spinnerPhase, so it moves only as that value changes and the row is repainted.
    if (record.analyzed)
    {
        g.setColour (juce::Colours::cyan);
        g.setFont (InterfaceFonts::getFont (11.0f));
        g.drawText (record.key, keyBadge, juce::Justification::centred, true);
    }
    else
    {
        SpinnerDots::draw (g, keyBadge.getCentre().toFloat(), 5.0f, 3.0f, editor.spinnerPhase);
    }
}

void FileListModel::paintTagPills (juce::Graphics& g, const MIDIFileInfo& record, int width) const
{
    g.setFont (InterfaceFonts::getFont (10.0f));
    // Painting passes the same width that clicks read from the row component, so the hit areas
    // match the pills drawn here.
    for (const auto& pill : layOutPills (record, width))
    {
        const auto& tag = record.tags[pill.tagIndex];
        // The tag colour is made opaque first, so the alphas below are absolute: 0x4c for the
        // fill, 0x99 for the outline, and an opaque lightened text.
        const auto colour = getTagColor (tag).withAlpha ((juce::uint8) 0xff);
        const auto x = (float) pill.x;
        const auto w = (float) pill.width;

        g.setColour (colour.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (x, (float) pillTop, w, (float) pillHeight, 4.0f);
        g.setColour (colour.withAlpha ((juce::uint8) 0x99));
        // The outline is inset by half a pixel so the 1 px stroke falls on whole pixels inside the
        // fill.
        g.drawRoundedRectangle (x + 0.5f, (float) pillTop + 0.5f, w - 1.0f, (float) pillHeight - 1.0f, 3.5f, 1.0f);
        g.setColour (pillTextColour (colour));
        g.drawText (tag, pill.x, pillTop, pill.width, pillHeight, juce::Justification::centred, false);
    }
}

void FileListModel::paintColumns (juce::Graphics& g, int row, const MIDIFileInfo& record, int width, int height) const
{
    g.setColour (juce::Colour (sizeColour));
    g.setFont (InterfaceFonts::getFont (10.0f));
    // Right-hand columns: size at width - 190 to - 140, tempo at - 130 to - 70, duration at - 85
    // to - 5, widened to - 95 while playing.
    g.drawText (FileRowText::size (record.fileSize), width - 190, 0, 50, height, juce::Justification::centredRight, true);

    g.setFont (InterfaceFonts::getFont (11.0f));
    g.setColour (juce::Colours::grey);
    g.drawText (FileRowText::tempo (record.bpm), width - 130, 0, 60, height, juce::Justification::centredRight, true);

    // The index match alone could name a different record once the filtered list has changed, so
    // the record must also be the one being previewed before its elapsed time is shown.
    if (row == editor.catalogue.selectedFileIndex && editor.isPlaying && editor.fileLoaded && editor.isPreviewedFile (record))
    {
        g.setColour (juce::Colour (playingColour));
        g.drawText (FileRowText::playingDuration (record.duration, editor.previewProgress), width - 95, 0, 90, height, juce::Justification::centredRight, true);
    }
    else
    {
        g.drawText (FileRowText::duration (record.duration), width - 85, 0, 80, height, juce::Justification::centredRight, true);
    }
}

//==============================================================================
void FileListModel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (row < 0 || row >= getNumRows())
        return;

    const auto& record = editor.catalogue.filteredFiles[(size_t) row];
    const auto position = event.getPosition();
    const bool left = event.mods.isLeftButtonDown();
    // The clicked row component's width is the width painting used. The list's visible row width
    // is used only when the event has no component.
    const int rowWidth = event.eventComponent != nullptr ? event.eventComponent->getWidth() : editor.fileList->getVisibleRowWidth();

    // Pills are tested first, for left clicks past the star column only. A true result consumes
    // the click.
    if (position.x > starColumnRight && left && ! record.tags.isEmpty() && pickTagAt (record, position, rowWidth))
        return;

    // The star column is x 0 to 23. Later branches run only for clicks that were not a left click
    // on the star.
    if (position.x <= starColumnRight && left)
        toggleFavorite (row);
    else if (event.mods.isRightButtonDown())
        showRowMenu (row);
    else if (! editor.isPreviewedFile (record))
        editor.selectAndPreview (row); // the row kept its number while another record moved in
    else if (editor.pluginProcessor != nullptr)
        editor.pluginProcessor->needsAllNotesOff = true; // cut what sounds; the loop plays on
}

bool FileListModel::pickTagAt (const MIDIFileInfo& record, juce::Point<int> position, int rowWidth)
{
    // Only the pill band counts, y 6 to 26 inclusive.
    if (position.y < pillTop || position.y > pillTop + pillHeight)
        return false;

    for (const auto& pill : layOutPills (record, rowWidth))
    {
        // Horizontal hits are half-open: x from pill.x up to, but not including, pill.x + width.
        if (position.x < pill.x || position.x >= pill.x + pill.width)
            continue;

        const auto tag = record.tags[pill.tagIndex];
        auto& box = editor.tagFilterCombo;
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            // Each combo item's text is passed through applyTagCut before it is compared with the
            // raw tag.
            if (applyTagCut (box.getItemText (i)) == tag)
            {
                box.setSelectedId (box.getItemId (i)); // the box's handler filters and saves
                break;
            }
        }
        // This returns true even when no combo item matched, so a click on a pill never falls
        // through to selecting or previewing.
        return true;
    }
    return false;
}

void FileListModel::toggleFavorite (int row)
{
    auto& catalogue = editor.catalogue;
    auto& record = catalogue.filteredFiles[(size_t) row];
    // filteredFiles and allFiles are separate vectors. The flip is made on the filtered record and
    // then copied to the record in allFiles that has the same full path.
    record.favorite = ! record.favorite;

    // When the path is not found (-1), only the filtered record changes, but the favourites are
    // still saved.
    if (const int position = catalogue.findRecord (record.fullPath); position >= 0)
    {
        catalogue.allFiles[(size_t) position].favorite = record.favorite;
        catalogue.recordChanged ((size_t) position);
    }

    editor.saveFavorites();
    editor.fileList->repaint();
    editor.libraryList.repaint(); // the "Favorites" count
}

void FileListModel::showRowMenu (int row)
{
    juce::PopupMenu menu;
    menu.addItem (revealItem, "Reveal in Finder");

    // The list may change, or the editor go, while the menu is open.
    juce::Component::SafePointer<CorvantaEditor> safeEditor (&editor);
    // The path is captured now because, when the menu returns, the row number may hold another
    // record. The check in the callback only guards against a list that has shrunk below that row.
    const auto path = editor.catalogue.filteredFiles[(size_t) row].fullPath;
    launchMenu (menu, [safeEditor, row, path] (int itemId)
                {
                    // Dismissing the menu gives id 0, which does not match revealItem and so
                    // returns here, as does a closed editor.
                    if (itemId != revealItem || safeEditor == nullptr || row >= (int) safeEditor->catalogue.filteredFiles.size())
                        return;
                    // revealFile is read through the editor's current model when the menu returns,
                    // so a replaced function is the one called; an empty function does nothing.
                    if (auto& reveal = safeEditor->fileListModel->revealFile)
                        reveal (juce::File (path)); });
}

//==============================================================================
void FileListModel::selectedRowsChanged (int lastRowSelected)
{
    // -1 means nothing is selected. Rows the editor selects itself while suppressSelectionChange
    // is set do not start a preview.
    if (lastRowSelected >= 0 && ! editor.suppressSelectionChange && lastRowSelected < getNumRows())
        editor.selectAndPreview (lastRowSelected);
}

juce::var FileListModel::getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe)
{
    if (rowsToDescribe.isEmpty())
        return {};

    // Only the first described row is used, and its full path is returned as a string var.
    const int row = rowsToDescribe[0];
    if (row < 0 || row >= getNumRows())
        return {};

    return editor.catalogue.filteredFiles[(size_t) row].fullPath;
}
} // namespace corvanta
