/*
 * Paints and handles the sidebar list: rows 0 to 2 are fixed views and each later row is catalogue
 * library row - fixedRows. At paint time, rightEdgeOf picks what the row's right edge shows,
 * consulting progressTextOf and the catalogue's queue and scan state, and countOf supplies the
 * number when no work is shown. A left click hands the row to editor.selectLibraryView. A right
 * click on a library row opens an asynchronous menu whose callback finds the library again by
 * folder path before passing the item id to catalogue.libraryMenuCallback.
 */
#include "editor/LibraryListModel.h"

#include "editor/CorvantaEditor.h"
#include "editor/SpinnerDots.h"
#include "platform/InterfaceFonts.h"

#include <algorithm>

namespace corvanta
{
namespace
{
    constexpr juce::uint32 viewColour = 0xff0078d4;
    constexpr juce::uint32 selectedColour = 0xff3a3a3a;
    constexpr juce::uint32 progressColour = 0xff00cc88;

    // Called only for rows below fixedRows, so the default case stands for row 2.
    juce::String fixedRowName (int row)
    {
        switch (row)
        {
            case 0:
                return "All";
            case 1:
                return "Favorites";
            default:
                return "Recently Played";
        }
    }

    juce::String fixedRowIcon (int row)
    {
        switch (row)
        {
            case 0:
                return juce::String::fromUTF8 ("\xe2\x98\xb0");
            case 1:
                return juce::String::fromUTF8 ("\xe2\x98\x85");
            default:
                return juce::String::fromUTF8 ("\xe2\x8f\xb1");
        }
    }

    juce::String libraryIcon() { return juce::String::fromUTF8 ("\xf0\x9f\x92\xbe"); }
} // namespace

LibraryListModel::LibraryListModel (CorvantaEditor& owner)
    : editor (owner)
{
}

int LibraryListModel::getNumRows()
{
    // The three fixed rows come before the libraries, so library i is row i + 3.
    return (int) editor.catalogue.libraries.size() + fixedRows;
}

int LibraryListModel::countOf (int row) const
{
    const auto& catalogue = editor.catalogue;
    switch (row)
    {
        case 0:
            return (int) catalogue.allFiles.size();
        case 1:
            // Favourites are counted over allFiles, so the current filter does not change the
            // number. toggleFavorite repaints this list for that reason.
            return (int) std::count_if (catalogue.allFiles.begin(), catalogue.allFiles.end(), [] (const MIDIFileInfo& record)
                                        { return record.favorite; });
        case 2:
            // Only paths the catalogue still finds are counted, so entries for files no longer in
            // the catalogue are left out.
            return (int) std::count_if (catalogue.recentlyPlayed.begin(), catalogue.recentlyPlayed.end(), [&] (const juce::String& path)
                                        { return catalogue.findRecord (path) >= 0; });
        default:
            break;
    }

    const auto libraryIndex = (size_t) (row - fixedRows);
    // Rows beyond the last library give 0 instead of indexing out of range.
    return row >= fixedRows && libraryIndex < catalogue.libraries.size() ? catalogue.libraries[libraryIndex].fileCount : 0;
}

juce::String LibraryListModel::progressTextOf (int row) const
{
    if (row < fixedRows)
        return {};

    const auto progress = editor.catalogue.libraryProgress ((size_t) (row - fixedRows));
    // Empty when there is nothing to analyse or all of it is done. 40 of 120 shows "40 / 120"; 120
    // of 120 shows nothing, and the row falls back to the spinner or its count.
    if (progress.total <= 0 || progress.analysed >= progress.total)
        return {};

    return juce::String (progress.analysed) + " / " + juce::String (progress.total);
}

LibraryListModel::RightEdge LibraryListModel::rightEdgeOf (int row) const
{
    const auto& catalogue = editor.catalogue;

    // "All" spins whenever anything at all waits in the analysis queue.
    if (row == 0)
        return catalogue.analysisQueue.empty() ? RightEdge::count : RightEdge::spinner;

    // "Favorites" and "Recently Played" always show their count.
    if (row < fixedRows)
        return RightEdge::count;

    // Partial progress takes precedence over the spinner on a library row.
    if (progressTextOf (row).isNotEmpty())
        return RightEdge::progress;

    const auto libraryIndex = (size_t) (row - fixedRows);
    // The index is bounds-checked before the library's scanning flag and its queued analysis are
    // read.
    if (libraryIndex < catalogue.libraries.size()
        && (catalogue.libraries[libraryIndex].scanning || catalogue.hasQueuedAnalysis (libraryIndex)))
        return RightEdge::spinner;

    return RightEdge::count;
}

void LibraryListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (row < 0 || row >= getNumRows())
        return;

    // The row of the view being shown gets the view colour even when the list's own selection is
    // elsewhere; another selected row gets a darker fill.
    if (row == editor.catalogue.selectedLibraryIndex)
        g.fillAll (juce::Colour (viewColour));
    else if (rowIsSelected)
        g.fillAll (juce::Colour (selectedColour));

    const bool isLibraryRow = row >= fixedRows;
    g.setColour (isLibraryRow ? juce::Colours::grey : juce::Colours::orange);
    g.setFont (InterfaceFonts::getFont (14.0f));
    g.drawText (isLibraryRow ? libraryIcon() : fixedRowIcon (row), 4, 0, 20, height, juce::Justification::centred, true);

    const auto name = isLibraryRow ? editor.catalogue.libraries[(size_t) (row - fixedRows)].name : fixedRowName (row);
    g.setColour (juce::Colours::white);
    g.setFont (InterfaceFonts::getFont (13.0f));
    // The name stops 80 px short of the right edge, which leaves room for the progress text,
    // spinner or count.
    g.drawText (name, 26, 0, juce::jmax (0, width - 80), height, juce::Justification::centredLeft, true);

    switch (rightEdgeOf (row))
    {
        case RightEdge::progress:
            g.setColour (juce::Colour (progressColour));
            g.setFont (InterfaceFonts::getFont (11.0f));
            g.drawText (progressTextOf (row), width - 80, 0, 75, height, juce::Justification::centredRight, true);
            break;
        case RightEdge::spinner:
            // The spinner is centred 25 px in from the right edge and halfway down the row.
            SpinnerDots::draw (g, { (float) width - 25.0f, (float) height * 0.5f }, 6.0f, 4.0f, editor.spinnerPhase);
            break;
        case RightEdge::count:
            g.setColour (juce::Colours::grey);
            g.setFont (InterfaceFonts::getFont (11.0f));
            g.drawText (juce::String (countOf (row)), width - 50, 0, 45, height, juce::Justification::centredRight, true);
            break;
    }
}

void LibraryListModel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (row < 0 || row >= getNumRows())
        return;

    if (event.mods.isLeftButtonDown())
        editor.selectLibraryView (row);
    else if (row >= fixedRows && event.mods.isRightButtonDown())
        showLibraryMenu ((size_t) (row - fixedRows));
}

void LibraryListModel::showLibraryMenu (size_t libraryIndex)
{
    const auto& library = editor.catalogue.libraries[libraryIndex];

    juce::PopupMenu menu;
    menu.addItem (revealItem, "Reveal in Finder");
    menu.addItem (refreshItem, "Refresh");
    // The label reflects the library's state at the moment the menu opens.
    menu.addItem (enableItem, library.enabled ? "Disable" : "Enable");
    menu.addItem (removeItem, "Remove");

    // The menu outlives this click: the editor may be gone, or the libraries may have
    // moved (one added or removed meanwhile), so the choice goes to the library by folder.
    juce::Component::SafePointer<CorvantaEditor> safeEditor (&editor);
    launchMenu (menu, [safeEditor, libraryIndex, path = library.path] (int itemId)
                {
                    // Item id 0 means the menu was dismissed.
                    if (safeEditor == nullptr || itemId == 0)
                        return;

                    const auto& libraries = safeEditor->catalogue.libraries;
                    auto position = libraryIndex;
                    // The stored index is trusted only if it still holds the same folder.
                    // Otherwise the library is searched for by path, and a library that has been
                    // removed makes the choice do nothing.
                    if (position >= libraries.size() || libraries[position].path != path)
                    {
                        auto found = std::find_if (libraries.begin(), libraries.end(), [&] (const Library& l)
                                                   { return l.path == path; });
                        if (found == libraries.end())
                            return;
                        position = (size_t) std::distance (libraries.begin(), found);
                    }
                    safeEditor->catalogue.libraryMenuCallback (itemId, position); });
}
} // namespace corvanta
