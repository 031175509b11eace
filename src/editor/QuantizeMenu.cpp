#include "editor/QuantizeMenu.h"

namespace corvanta
{
namespace
{
    struct QuantizeSection
    {
        const char* heading;
        int firstId;
        std::initializer_list<const char*> items;
    };
} // namespace

void addQuantizeItems (juce::ComboBox& box)
{
    static const QuantizeSection sections[] {
        { "Straight Notes", 1, { "1/1 Note", "1/2 Note", "1/4 Note", "1/8 Note", "1/16 Note", "1/32 Note", "1/64 Note" } },
        { "Triplets", 8, { "1/2 Triplet (1/3)", "1/4 Triplet (1/6)", "1/8 Triplet (1/12)", "1/16 Triplet (1/24)", "1/32 Triplet (1/48)", "1/64 Triplet (1/96)", "1/128 Triplet (1/192)" } },
        { "1/16 Swing", 15, { "1/16 Swing A", "1/16 Swing B", "1/16 Swing C", "1/16 Swing D", "1/16 Swing E", "1/16 Swing F" } },
        { "1/8 Swing", 21, { "1/8 Swing A", "1/8 Swing B", "1/8 Swing C", "1/8 Swing D", "1/8 Swing E", "1/8 Swing F" } },
        { "Tuplets", 27, { "5-Tuplet/4", "5-Tuplet/8", "7-Tuplet", "9-Tuplet" } },
        { "Mixed", 31, { "1/16 & 1/16 Triplet", "1/16 & 1/8 Triplet", "1/8 & 1/8 Triplet" } },
    };

    box.addItem ("Quantize: Off", kQuantizeOffId);
    for (const auto& section : sections)
    {
        box.addSectionHeading (section.heading);
        int id = section.firstId;
        for (const auto* text : section.items)
            box.addItem (text, id++);
    }
}
} // namespace corvanta
