#include "editor/FileListModel.h"

#include "editor/CorvantaEditor.h"

namespace corvanta
{
FileListModel::FileListModel (CorvantaEditor& owner)
    : editor (owner)
{
}

int FileListModel::getNumRows()
{
    return (int) editor.catalogue.filteredFiles.size();
}

void FileListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (row < 0 || row >= getNumRows())
        return;

    if (rowIsSelected)
        g.fillAll (juce::Colour (0xff0078d4));
    else if (row % 2 == 0)
        g.fillAll (juce::Colour (0xff242424));

    g.setColour (juce::Colours::white);
    g.setFont (13.0f);
    g.drawText (editor.catalogue.filteredFiles[(size_t) row].fileName, 175, 0, juce::jmax (0, width - 530), height, juce::Justification::centredLeft, true);
}

void FileListModel::selectedRowsChanged (int lastRowSelected)
{
    if (lastRowSelected >= 0 && ! editor.suppressSelectionChange && lastRowSelected < getNumRows())
        editor.selectAndPreview (lastRowSelected);
}
} // namespace corvanta
