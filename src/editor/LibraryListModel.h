#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
class CorvantaEditor;

/** The sidebar's rows: "All", "Favorites", "Recently Played", then one row per library.
    Reads everything it shows from the editor at paint time. */
class LibraryListModel : public juce::ListBoxModel
{
public:
    explicit LibraryListModel (CorvantaEditor& owner);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

private:
    CorvantaEditor& editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryListModel)
};
} // namespace corvanta
