/*
 * Picks a key from a pitch-class histogram and derives its display texts and a mood word.
 * findBestKey scores every root against every row of scales::table() and returns a KeyMatch
 * holding root, row and score. The KeyMatch methods look the row's name up again to build the tag,
 * the name with its mode suffix, and the relative major and minor. moodFor uses only the key text,
 * matching words in it against a fixed table and choosing a word by tempo.
 */
#include "analysis/KeyDetection.h"

#include "analysis/ScaleTable.h"

#include <vector>

namespace corvanta
{
namespace
{
    // The row is used as an index without a check, so it must lie in 0..numScales-1.
    juce::String rowName (int row) { return scales::table()[(size_t) row].name; }

    const char* modeSuffix (const juce::String& name)
    {
        static const std::array<std::pair<const char*, const char*>, 6> suffixes { {
            { "Dorian", " (Maj 2nd)" },
            { "Phrygian", " (Maj 3rd)" },
            { "Lydian", " (Maj 4th)" },
            { "Mixolydian", " (Maj 5th)" },
            { "Minor", " (Maj 6th)" },
            { "Locrian", " (Maj 7th)" },
        } };

        // The match is on the exact name; any other row gets "", so its keyName equals its keyTag.
        for (const auto& [scale, suffix] : suffixes)
            if (name == scale)
                return suffix;
        return "";
    }

    // Semitones from the scale's root up to the root of its relative major; for example, Dorian on
    // root 9 gives (9 + 10) % 12 = 7.
    int relativeMajorOffset (const juce::String& name)
    {
        if (name == "Major" || name == "Major Pent" || name == "Major Blues")
            return 0;
        if (name == "Dorian")
            return 10;
        if (name == "Phrygian")
            return 8;
        if (name == "Lydian")
            return 7;
        if (name == "Mixolydian")
            return 5;
        if (name == "Minor" || name == "Minor Pent")
            return 3;
        // This substring test comes after the exact names, so any name containing "Harmonic" or
        // "Melodic" counts as a minor. Unlisted names get 0 and are treated as their own major.
        if (name.containsIgnoreCase ("Harmonic") || name.containsIgnoreCase ("Melodic"))
            return 3;
        if (name == "Locrian")
            return 1;
        if (name == "Blues")
            return 3;
        return 0;
    }
} // namespace

juce::String KeyMatch::keyTag() const
{
    return juce::String (scales::noteName (root)) + " " + rowName (row);
}

juce::String KeyMatch::keyName() const
{
    return keyTag() + modeSuffix (rowName (row));
}

juce::String KeyMatch::relativeKey() const
{
    // Root 9 with "Minor" gives major (9 + 3) % 12 = 0 and minor (0 + 9) % 12 = 9, which the
    // header shows as "C/Am".
    const int major = (root + relativeMajorOffset (rowName (row))) % 12;
    return juce::String (scales::noteName (major)) + "/" + scales::noteName ((major + 9) % 12) + "m";
}

KeyMatch keyDetection::findBestKey (const PitchClassCounts& counts)
{
    KeyMatch best;
    const auto& rows = scales::table();

    for (int root = 0; root < 12; ++root)
    {
        for (int row = 0; row < scales::numScales; ++row)
        {
            const auto& scale = rows[(size_t) row];
            // Scores are summed in 64 bits and narrowed to int only when stored.
            juce::int64 score = 0;
            int present = 0;

            for (int p = 0; p < 12; ++p)
            {
                const auto h = (juce::int64) counts[(size_t) p];
                // Adding 12 keeps the interval above the root non-negative, since p - root is at
                // least -11.
                if (scale.members[(size_t) ((p - root + 12) % 12)])
                {
                    // Each in-scale pitch class adds twice its count and each out-of-scale one
                    // subtracts its count. present counts the in-scale classes heard at least
                    // once.
                    score += 2 * h;
                    present += h > 0 ? 1 : 0;
                }
                else
                {
                    score -= h;
                }
            }

            // The coverage bonus uses integer division: all 7 of a 7-note scale gives 10, all 5 of
            // a 5-note scale also gives 10, and 5 of a 7-note scale gives 50 / 7 = 7. size() must
            // be nonzero.
            score += (10 * present) / scale.size();

            // best.score starts at -1, so an all-zero histogram (every score 0) returns root 0,
            // row 0. If every score is -1 or lower, the default KeyMatch is returned with score
            // -1.
            if (score > best.score)
                best = { root, row, (int) score };
        }
    }

    return best;
}

juce::String keyDetection::moodFor (const juce::String& key, double bpm)
{
    struct MoodLine
    {
        std::vector<const char*> words;
        const char *fast, *medium, *slow;
    };

    static const std::array<MoodLine, 4> lines { {
        { { "Major", "Lydian", "Mixolydian" }, "Joyful", "Happy", "Peaceful" },
        { { "Minor", "Phrygian", "Locrian", "Harmonic", "Melodic" }, "Intense", "Emotional", "Melancholic" },
        { { "Dorian" }, "Funky", "Soulful", "Soulful" },
        { { "Blues" }, "Bluesy", "Bluesy", "Sorrowful" },
    } };

    // Lines and words are tried in table order with case-sensitive contains, and the first hit
    // wins. "C Major Blues" hits "Major" first and so can never get "Bluesy".
    for (const auto& line : lines)
        for (const auto* word : line.words)
            if (key.contains (word))
                return bpm >= 120.0 ? line.fast : (bpm >= 80.0 ? line.medium : line.slow);

    // This is reached by any key text holding none of the words, such as "---" or an empty key.
    return "Mysterious";
}
} // namespace corvanta
