#pragma once

#include "editor/AsyncMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
class CorvantaEditor;

/** The sidebar's rows: "All", "Favorites", "Recently Played", then one row per library.
    Each row shows an icon, its name and, at the right, the library's analysis progress,
    the eight-dot spinner while work is pending, or its count. Reads everything it shows
    from the editor at paint time.

    A left click on any row shows that library view; a right click on a library row opens
    its menu (Reveal in Finder, Refresh, Enable/Disable, Remove), whose actions the
    catalogue carries out. */
class LibraryListModel : public juce::ListBoxModel
{
public:
    static constexpr int fixedRows = 3;

    /** The library menu's item ids. */
    enum MenuItem
    {
        revealItem = 1,
        refreshItem = 2,
        enableItem = 3,
        removeItem = 4
    };

    explicit LibraryListModel (CorvantaEditor& owner);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

    /** What the row shows at its right edge, the first that applies. */
    enum class RightEdge
    {
        progress,
        spinner,
        count
    };
    RightEdge rightEdgeOf (int row) const;

    /** The number a row shows when it shows its count. */
    int countOf (int row) const;

    /** "analysed / total" of a library row whose records are partly analysed, else empty. */
    juce::String progressTextOf (int row) const;

    /** Shows the library menu; replaced by tests. */
    MenuLauncher launchMenu = showAsyncMenu;

private:
    CorvantaEditor& editor;

    void showLibraryMenu (size_t libraryIndex);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryListModel)
};
} // namespace corvanta
