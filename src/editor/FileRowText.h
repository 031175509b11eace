#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** The texts of a file-list row's right-hand columns. Values from a damaged cache (negative,
    huge or not a number) give a readable text, never undefined arithmetic. */
namespace FileRowText
{
    /** "1023 B", "1.0 KB", "1.5 MB": one decimal always shown above a kilobyte. */
    juce::String size (juce::int64 bytes);

    /** The whole part of the tempo and " bpm": 127.9 -> "127 bpm". */
    juce::String tempo (double bpm);

    /** "m:ss" of the whole seconds: 125.7 -> "2:05". */
    juce::String duration (double seconds);

    /** "m:ss / m:ss", elapsed of total, on the playing row: (125.7, 0.5) -> "1:02 / 2:05". */
    juce::String playingDuration (double seconds, double progress);

    /** The whole part of value clamped to int, 0 for not a number. */
    int wholePart (double value);
} // namespace FileRowText
} // namespace corvanta
