/*
 * Derives the transpose box's item texts and ids from the preset table, and formats values that no
 * preset has.
 */
#include "editor/TransposePresets.h"

#include "editor/InterfaceGlyphs.h"

namespace corvanta
{
juce::StringArray transposePresetTexts()
{
    return { "+36", "+24", "+12", glyphs::plusMinus() + " 0", "-12", "-24", "-36" };
}

int transposePresetId (int semitones)
{
    for (size_t i = 0; i < kTransposePresetValues.size(); ++i)
        if (kTransposePresetValues[i] == semitones)
            return (int) i + 1;
    return 0;
}

juce::String transposeStepText (int semitones)
{
    return (semitones > 0 ? "+" : "") + juce::String (semitones) + " st";
}
} // namespace corvanta
