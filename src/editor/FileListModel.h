#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
class CorvantaEditor;

/** The file list's rows: one per record of the editor's filtered list. A selection the user
    makes previews the file; selections the editor makes itself do not. */
class FileListModel : public juce::ListBoxModel
{
public:
    explicit FileListModel (CorvantaEditor& owner);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    CorvantaEditor& editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileListModel)
};
} // namespace corvanta
