#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
namespace gmInstruments
{
    static constexpr int numPrograms = 128;

    /** The General MIDI Level 1 name of a program number 0..127 ("Acoustic Grand Piano" at 0),
        or nullptr for any other number. */
    const char* name (int programNumber) noexcept;
} // namespace gmInstruments
} // namespace corvanta
