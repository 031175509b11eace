/*
 * Checks the row text helpers against tables of inputs and expected strings, including zero, NaN,
 * infinity, negative and huge values.
 */
#include "editor/FileRowText.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvanta::test
{
TEST (FileRowText, SizeInBytesKilobytesAndMegabytes)
{
    // KB starts at 1024 bytes and MB at 1048576, each with one decimal, so 1048575 shows as 1024.0
    // KB.
    const std::pair<juce::int64, const char*> cases[] {
        { 0, "0 B" },
        { 1023, "1023 B" },
        { 1024, "1.0 KB" },
        { 1536, "1.5 KB" },
        { 2048, "2.0 KB" },
        { 1048575, "1024.0 KB" },
        { 1048576, "1.0 MB" },
        { 5 * 1048576 + 524288, "5.5 MB" },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ (FileRowText::size (bytes), text) << bytes;
}

TEST (FileRowText, TempoAndDurationTakeWholeParts)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    // Tempos are truncated, not rounded: 127.9 gives 127, NaN gives 0, and 1.0e300 clamps to the
    // largest int.
    const std::pair<double, const char*> tempos[] {
        { 127.9, "127 bpm" }, { 120.0, "120 bpm" }, { 0.0, "0 bpm" }, { nan, "0 bpm" }, { 1.0e300, "2147483647 bpm" }
    };
    for (const auto& [bpm, text] : tempos)
        EXPECT_EQ (FileRowText::tempo (bpm), text) << bpm;

    // Durations are truncated to whole seconds as minutes:seconds, 125.7 giving 2:05; negatives
    // and NaN give 0:00, and infinity clamps to 2147483647 seconds, which is 35791394 minutes and
    // 7 seconds.
    const std::pair<double, const char*> durations[] {
        { 125.7, "2:05" }, { 0.0, "0:00" }, { 59.99, "0:59" }, { 3600.0, "60:00" }, { -3.0, "0:00" }, { nan, "0:00" }, { infinity, "35791394:07" }
    };
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ (FileRowText::duration (seconds), text) << seconds;

    // Elapsed is progress times total: 0.5 × 125.7 = 62.85, shown as 1:02.
    EXPECT_EQ (FileRowText::playingDuration (125.7, 0.5), "1:02 / 2:05");
    EXPECT_EQ (FileRowText::playingDuration (125.7, 0.0), "0:00 / 2:05");
    EXPECT_EQ (FileRowText::playingDuration (nan, 0.5), "0:00 / 0:00");
}
} // namespace corvanta::test
