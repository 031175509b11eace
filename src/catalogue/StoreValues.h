#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** JUCE's var conversions for the members the stores read, without their undefined
    behaviour on numbers out of range: a double beyond the target type is clamped, digits
    beyond it wrap as JUCE's reading does, and a number that is not finite reads as 0. */
namespace StoreValues
{
    juce::int64 toInt64 (const juce::var& value);
    /** As JUCE takes an integer: a 64-bit value keeps its low 32 bits. */
    int toInt (const juce::var& value);
    double toDouble (const juce::var& value);
    bool toBool (const juce::var& value);
} // namespace StoreValues
} // namespace corvanta
