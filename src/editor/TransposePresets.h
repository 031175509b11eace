#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace corvanta
{
/** The transpose box's presets, indexed by item id - 1. */
static constexpr std::array<int, 7> kTransposePresetValues { 36, 24, 12, 0, -12, -24, -36 };

/** The item texts of the transpose box, in id order. */
juce::StringArray transposePresetTexts();

/** The id of the preset with this value, 0 when no preset has it. */
int transposePresetId (int semitones);

/** The text shown for a value that no preset has: "+5 st", "-7 st". */
juce::String transposeStepText (int semitones);

/** The editor shows -36..36; the player follows only within -24..24. */
static constexpr int kMaxShownTranspose = 36;
static constexpr int kMaxPlayedTranspose = 24;
} // namespace corvanta
