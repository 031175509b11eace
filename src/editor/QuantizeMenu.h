#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
/** The id of "Quantize: Off", the quantise box's first and default item. */
static constexpr int kQuantizeOffId = 100;

/** Fills the quantise box with its grids under their section headings, "Quantize: Off"
    first; selects nothing. */
void addQuantizeItems (juce::ComboBox& box);
} // namespace corvanta
