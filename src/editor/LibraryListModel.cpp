#include "editor/LibraryListModel.h"

#include "editor/CorvantaEditor.h"

namespace corvanta
{
namespace
{
    constexpr int fixedRows = 3;
}

LibraryListModel::LibraryListModel (CorvantaEditor& owner)
    : editor (owner)
{
}

int LibraryListModel::getNumRows()
{
    return (int) editor.catalogue.libraries.size() + fixedRows;
}

void LibraryListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (row < 0 || row >= getNumRows())
        return;

    if (row == editor.catalogue.selectedLibraryIndex)
        g.fillAll (juce::Colour (0xff0078d4));
    else if (rowIsSelected)
        g.fillAll (juce::Colour (0xff3a3a3a));

    static const char* fixedNames[] { "All", "Favorites", "Recently Played" };
    const auto name = row < fixedRows ? juce::String (fixedNames[row])
                                      : editor.catalogue.libraries[(size_t) (row - fixedRows)].name;
    g.setColour (juce::Colours::white);
    g.setFont (13.0f);
    g.drawText (name, 26, 0, juce::jmax (0, width - 80), height, juce::Justification::centredLeft, true);
}

void LibraryListModel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (row < 0 || row >= getNumRows() || ! event.mods.isLeftButtonDown())
        return;

    editor.selectLibraryView (row);
}
} // namespace corvanta
