/*
 * Formats the size, tempo and duration texts of the file-list columns. Every double passes through
 * wholePart, so NaN, infinite or huge values become a bounded int before any integer arithmetic.
 */
#include "editor/FileRowText.h"

#include <cmath>
#include <limits>

namespace corvanta::FileRowText
{
int wholePart (double value)
{
    if (std::isnan (value))
        return 0;
    // The value is truncated, then clamped while still a double, before the cast: 1e20 gives
    // INT_MAX, negative infinity gives INT_MIN, and -2.7 gives -2.
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), std::trunc (value));
}

juce::String size (juce::int64 bytes)
{
    if (bytes < 1024)
        return juce::String (bytes) + " B";
    if (bytes < 1048576)
        return juce::String ((double) bytes / 1024.0, 1) + " KB";
    return juce::String ((double) bytes / 1048576.0, 1) + " MB";
}

juce::String tempo (double bpm)
{
    return juce::String (wholePart (bpm)) + " bpm";
}

namespace
{
    juce::String minutesAndSeconds (int seconds)
    {
        // A negative length only comes from a damaged cache; it reads as nothing played.
        seconds = juce::jmax (0, seconds);
        // 125 seconds gives "2:05". Seconds are zero-padded to two digits, while minutes have no
        // upper bound.
        return juce::String::formatted ("%d:%02d", seconds / 60, seconds % 60);
    }
} // namespace

juce::String duration (double seconds)
{
    return minutesAndSeconds (wholePart (seconds));
}

juce::String playingDuration (double seconds, double progress)
{
    // Elapsed time is the total length times progress, truncated separately from the total.
    return minutesAndSeconds (wholePart (seconds * progress)) + " / " + minutesAndSeconds (wholePart (seconds));
}
} // namespace corvanta::FileRowText
