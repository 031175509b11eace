#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace corvanta
{
/** One row of the scale table: a name and which of the twelve semitones above the root
    belong to it (the root always does). */
struct Scale
{
    const char* name;
    std::array<bool, 12> members;

    int size() const noexcept;
};

namespace scales
{
    static constexpr int numScales = 26;

    /** The scale rows in scoring order: ties go to the earliest row. */
    const std::array<Scale, numScales>& table();

    /** The scale names in table order ("Major", "Dorian", ... "Chromatic"). */
    juce::StringArray names();

    /** The sharp note name of a pitch class ("C", "C#", ... "B"); taken mod 12. */
    const char* noteName (int pitchClass) noexcept;
} // namespace scales
} // namespace corvanta
