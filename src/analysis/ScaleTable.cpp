/*
 * Builds a fixed table of 26 scales once, on first use. Each row is a name and twelve flags for
 * the semitones above the root, set by makeScale from a list of offsets. names() lists the rows in
 * table order, and noteName maps any integer pitch class to a sharp note name.
 */
#include "analysis/ScaleTable.h"

#include <initializer_list>

namespace corvanta
{
namespace
{
    // Each offset indexes the twelve flags directly, so it must be in 0..11; a repeated offset
    // just sets the same flag again.
    Scale makeScale (const char* name, std::initializer_list<int> semitones)
    {
        // The empty braces start every flag as false, so only listed offsets become members.
        Scale scale { name, {} };
        for (int s : semitones)
            scale.members[(size_t) s] = true;
        return scale;
    }
} // namespace

// Counts the set flags: "Major Pent" has five offsets, so it gives 5.
int Scale::size() const noexcept
{
    int count = 0;
    for (bool member : members)
        count += member ? 1 : 0;
    return count;
}

const std::array<Scale, scales::numScales>& scales::table()
{
    // A function-local static, built once on the first call. Its order is the scoring order, so
    // moving a row changes which scale wins a tie.
    static const std::array<Scale, numScales> rows {
        makeScale ("Major", { 0, 2, 4, 5, 7, 9, 11 }),
        makeScale ("Dorian", { 0, 2, 3, 5, 7, 9, 10 }),
        makeScale ("Phrygian", { 0, 1, 3, 5, 7, 8, 10 }),
        makeScale ("Lydian", { 0, 2, 4, 6, 7, 9, 11 }),
        makeScale ("Mixolydian", { 0, 2, 4, 5, 7, 9, 10 }),
        makeScale ("Minor", { 0, 2, 3, 5, 7, 8, 10 }),
        makeScale ("Locrian", { 0, 1, 3, 5, 6, 8, 10 }),
        makeScale ("Harmonic Min", { 0, 2, 3, 5, 7, 8, 11 }),
        makeScale ("Melodic Min", { 0, 2, 3, 5, 7, 9, 11 }),
        makeScale ("Major Pent", { 0, 2, 4, 7, 9 }),
        makeScale ("Minor Pent", { 0, 3, 5, 7, 10 }),
        makeScale ("Blues", { 0, 3, 5, 6, 7, 10 }),
        makeScale ("Major Blues", { 0, 2, 3, 4, 7, 9 }),
        makeScale ("Hungarian Min", { 0, 2, 3, 6, 7, 8, 11 }),
        makeScale ("Spanish", { 0, 1, 4, 5, 7, 8, 10 }),
        makeScale ("Arabic", { 0, 2, 4, 5, 6, 7, 9 }),
        makeScale ("Japanese", { 0, 1, 5, 7, 8 }),
        makeScale ("Egyptian", { 0, 2, 5, 7, 10 }),
        makeScale ("Persian", { 0, 1, 4, 5, 6, 7, 10 }),
        makeScale ("Bebop Dom", { 0, 2, 4, 5, 7, 9, 10, 11 }),
        makeScale ("Bebop Major", { 0, 2, 4, 5, 7, 8, 9, 11 }),
        makeScale ("Altered", { 0, 1, 3, 4, 6, 8, 10 }),
        makeScale ("Whole Tone", { 0, 2, 4, 6, 8, 10 }),
        makeScale ("Diminished", { 0, 2, 3, 5, 6, 8, 9, 11 }),
        makeScale ("Aug", { 0, 3, 4, 7, 8, 11 }),
        makeScale ("Chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }),
    };
    return rows;
}

juce::StringArray scales::names()
{
    juce::StringArray result;
    for (const auto& scale : table())
        result.add (scale.name);
    return result;
}

const char* scales::noteName (int pitchClass) noexcept
{
    static constexpr const char* names[12] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Taking mod twice also maps negatives: -1 % 12 is -1, plus 12 is 11, giving "B"; 14 gives 2,
    // "D".
    return names[((pitchClass % 12) + 12) % 12];
}
} // namespace corvanta
