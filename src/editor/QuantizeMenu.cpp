/*
 * Fills a combo box with the Off item and then every grid from QuantizeGrid::all(), adding a
 * section heading before each new section.
 */
#include "editor/QuantizeMenu.h"

#include "playback/QuantizeGrid.h"

#include <cstring>

namespace corvanta
{
void addQuantizeItems (juce::ComboBox& box)
{
    box.addItem ("Quantize: Off", kQuantizeOffId);
    const char* section = nullptr;
    for (const auto& grid : QuantizeGrid::all())
    {
        // The section texts are compared as strings, so grids from the same section share one
        // heading even when their pointers differ.
        if (section == nullptr || std::strcmp (section, grid.section) != 0)
            box.addSectionHeading (section = grid.section);
        box.addItem (grid.name, grid.id);
    }
}
} // namespace corvanta
