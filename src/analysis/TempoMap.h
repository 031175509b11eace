#pragma once

#include "analysis/CompactMidiFile.h"

#include <optional>
#include <vector>

namespace corvanta
{
/** Converts a file's tick times to seconds with the same arithmetic as
    juce::MidiFile::convertTimestampTicksToSeconds, but built once in O(n log n) and looked
    up by binary search, so a file with many tempo events cannot stall the analysis.
    Tempo events without a usable tempo (see midiTempo) are left out of the map. */
class TempoMap
{
public:
    /** Nothing when the file's time format gives no finite time (SMPTE with no subframes). */
    static std::optional<TempoMap> build (const juce::MidiFile& file);
    static std::optional<TempoMap> build (const CompactMidiFile& file);

    double toSeconds (double ticks) const noexcept;

private:
    struct MapEvent
    {
        double tick;
        std::optional<int> micros; // nothing for a time signature, which only splits a segment
    };

    /** The map of a file whose eachEvent (visit) calls visit (raw bytes, size, tick) for every
        event of every track, in track order. */
    template <typename EachEvent>
    static std::optional<TempoMap> build (int timeFormat, EachEvent&& eachEvent);

    enum class Kind
    {
        ticksUnchanged,
        smpte,
        metrical
    };

    Kind kind = Kind::ticksUnchanged;
    double smpteDivisor = 1.0;
    double initialSecondsPerTick = 0.0;

    // One entry per distinct event time of the map, in time order: the corrected time at that
    // point and the seconds per tick that hold after it.
    std::vector<double> times, correctedTimes, secondsPerTick;
};
} // namespace corvanta
