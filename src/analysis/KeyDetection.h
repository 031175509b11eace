#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace corvanta
{
/** The best-scoring root and scale row for a pitch-class histogram. */
struct KeyMatch
{
    int root = 0;
    int row = 0;
    int score = -1;

    /** "A Minor (Maj 6th)": note, blank, scale name and the row's mode suffix, if any. */
    juce::String keyName() const;

    /** "A Minor": the key without the mode suffix, as a tag. */
    juce::String keyTag() const;

    /** "C/Am": the relative major root, "/", its relative minor and "m". */
    juce::String relativeKey() const;
};

namespace keyDetection
{
    using PitchClassCounts = std::array<int, 12>;

    /** Scores every root (outer) and scale row (inner); only a strictly greater score replaces
        the best so far, so ties go to the lowest root and then the earliest row. */
    KeyMatch findBestKey (const PitchClassCounts& counts);

    /** The mood word for a key text (mode suffix included) at a tempo. */
    juce::String moodFor (const juce::String& key, double bpm);
} // namespace keyDetection
} // namespace corvanta
