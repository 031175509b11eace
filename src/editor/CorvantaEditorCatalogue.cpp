#include "editor/CorvantaEditor.h"

#include "platform/RevealInFileManager.h"

namespace corvanta
{
void CorvantaEditor::sortFiles()
{
    catalogue.sortFiles (sortCombo.getSelectedId(), sortAscending);
}

void CorvantaEditor::filterFiles()
{
    FilterSettings settings;
    settings.selectedLibraryIndex = catalogue.selectedLibraryIndex;
    settings.keyFilterId = keyFilterCombo.getSelectedId();
    settings.keyFilterText = keyFilterCombo.getText();
    settings.tagFilterId = tagFilterCombo.getSelectedId();
    settings.tagFilterText = tagFilterCombo.getText();
    settings.searchText = searchBox.getText();

    const auto outcome = catalogue.filterFiles (settings, fileLoaded);

    fileCountLabel.setText (outcome.countText, juce::dontSendNotification);
    fileList->updateContent();
    fileList->repaint();

    const auto& selection = outcome.selection;
    const int row = selection.selectedFileIndex;
    if (row < 0 || row >= numFileRows())
        return;

    // Also when the selected file left the list and another record took its row number:
    // the button drags what the list shows selected.
    dragToDAWButton.filePath = catalogue.filteredFiles[(size_t) row].fullPath;
    if (! selection.selectRowSilently)
        return;

    selectRowSilently (row);
    fileList->scrollToEnsureRowIsOnscreen (row);

    if (selection.followUp == FilterFollowUp::adoptPlayerSequence)
        adoptPlayerSequence();
    else if (selection.followUp == FilterFollowUp::loadSelectedFile)
        loadSelectedFile();
}

void CorvantaEditor::updateKeyFilterFromDetectedScales()
{
    applyFilterMenu (keyFilterCombo, catalogue.buildKeyFilterMenu (keyFilterCombo.getText()));
}

void CorvantaEditor::updateTagFilter()
{
    applyFilterMenu (tagFilterCombo, catalogue.buildTagFilterMenu (tagFilterCombo.getText()));
}

void CorvantaEditor::applyFilterMenu (juce::ComboBox& box, const FilterMenu& menu)
{
    // The box always holds a selection here, so clearing it is a change: its handler runs
    // once afterwards and filters with the rebuilt items. The final selection adds no call.
    box.clear (juce::sendNotificationAsync);
    for (const auto& entry : menu.entries)
    {
        switch (entry.kind)
        {
            case FilterMenuEntry::Kind::item:
                box.addItem (entry.text, entry.id);
                break;
            case FilterMenuEntry::Kind::separator:
                box.addSeparator();
                break;
            case FilterMenuEntry::Kind::heading:
                box.addSectionHeading (entry.text);
                break;
        }
    }
    box.setSelectedId (menu.selectedId, juce::dontSendNotification);
}

void CorvantaEditor::saveUIState()
{
    UIStateControls controls;
    controls.searchText = searchBox.getText();
    controls.tagFilterText = tagFilterCombo.getText();
    controls.keyFilterText = keyFilterCombo.getText();
    controls.sortOption = sortCombo.getSelectedId();
    catalogue.saveUIState (controls);
}

void CorvantaEditor::saveLibraries() { catalogue.saveLibraries(); }

void CorvantaEditor::saveFileCache() { catalogue.saveFileCache(); }

void CorvantaEditor::saveFavorites() { catalogue.saveFavorites(); }

void CorvantaEditor::loadLibraries() { catalogue.loadLibraries(); }

void CorvantaEditor::scanLibrary (size_t libraryIndex) { catalogue.scanLibrary (libraryIndex); }

void CorvantaEditor::selectLibraryView (int viewIndex)
{
    catalogue.selectedLibraryIndex = viewIndex;
    filterFiles();
    libraryList.repaint();
    saveUIState();
}

//==============================================================================
juce::String CorvantaEditor::getLoadedFilePath() const
{
    // A preview still loading is the previewed file here, so that a filter run neither starts
    // it again nor selects another row's file for it.
    if (previewLoader.isLoadingPreview())
        return previewLoader.loadingPreviewPath();
    return pluginProcessor != nullptr ? pluginProcessor->loadedFilePath : juce::String();
}

bool CorvantaEditor::isPreviewedFile (const MIDIFileInfo& record) const
{
    // What plays, which during a load is still the file before.
    const auto loaded = pluginProcessor != nullptr ? pluginProcessor->loadedFilePath : juce::String();
    return loaded.isNotEmpty() && loaded == record.fullPath;
}

void CorvantaEditor::updateFilterMenus()
{
    updateKeyFilterFromDetectedScales();
    updateTagFilter();
}

void CorvantaEditor::libraryListContentChanged()
{
    libraryList.updateContent();
    libraryList.repaint();
}

void CorvantaEditor::repaintLibraryList() { libraryList.repaint(); }

void CorvantaEditor::repaintFileList() { fileList->repaint(); }

void CorvantaEditor::selectRowForWalk (int row)
{
    if (row < 0 || row >= numFileRows())
        return;

    selectRowSilently (row);
    const auto loadedPath = getLoadedFilePath();
    if (! fileLoaded && loadedPath.isEmpty())
        selectAndPreview (row);
    else if (loadedPath.isNotEmpty())
        adoptPlayerSequence();
}

void CorvantaEditor::revealFolder (const juce::File& folder)
{
    revealInFileManager (folder);
}
} // namespace corvanta
