#pragma once

#include "analysis/MIDIFileInfo.h"
#include "editor/AsyncMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace corvanta
{
class CorvantaEditor;

/** The file list's rows, one per record of the editor's filtered list: favourite star, key
    badge (or the spinner while the file waits for analysis), relative key, name, tag pills,
    size, tempo and duration, with the elapsed time on the playing row.

    Clicks: the star toggles the favourite and saves the favourites; a tag pill becomes the
    tag filter; a right click offers "Reveal in Finder"; any other click ends the notes
    sounding from the preview. A selection the user makes previews the file; selections the
    editor makes itself (suppressSelectionChange) do not. */
class FileListModel : public juce::ListBoxModel
{
public:
    static constexpr int starColumnRight = 23;
    static constexpr int revealItem = 1;

    explicit FileListModel (CorvantaEditor& owner);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;

    /** One tag pill of a row: its left edge and width in row pixels (y 6, height 20). */
    struct TagPill
    {
        int tagIndex = 0;
        int x = 0;
        int width = 0;
    };

    /** Where the record's tags are drawn in a row of this width, and where they are hit;
        tags that do not fit before W - 200 get no pill. */
    static std::vector<TagPill> layOutPills (const MIDIFileInfo& record, int rowWidth);

    /** Shows the row's context menu; replaced by tests. */
    MenuLauncher launchMenu = showAsyncMenu;

    /** "Reveal in Finder" of the context menu; replaced by tests. */
    std::function<void (const juce::File&)> revealFile;

private:
    CorvantaEditor& editor;

    void paintStar (juce::Graphics& g, const MIDIFileInfo& record, int height) const;
    void paintKeyBadge (juce::Graphics& g, const MIDIFileInfo& record) const;
    void paintTagPills (juce::Graphics& g, const MIDIFileInfo& record, int width) const;
    void paintColumns (juce::Graphics& g, int row, const MIDIFileInfo& record, int width, int height) const;

    bool pickTagAt (const MIDIFileInfo& record, juce::Point<int> position, int rowWidth);
    void toggleFavorite (int row);
    void showRowMenu (int row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileListModel)
};
} // namespace corvanta
