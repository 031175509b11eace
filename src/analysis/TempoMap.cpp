/*
 * Converts MIDI tick timestamps to seconds through a map built once per file. Both public builds
 * feed one template through a visitor that walks every event of every track, so juce::MidiFile and
 * CompactMidiFile yield the same map. The template picks the conversion from the time format: zero
 * leaves ticks as they are, a negative format divides by a fixed SMPTE rate, and a positive one
 * records a segment at each tempo change and time signature. toSeconds then finds the segment by
 * binary search.
 */
#include "analysis/TempoMap.h"

#include "analysis/MidiTempo.h"

#include <algorithm>

namespace corvanta
{
namespace
{
    // Only the status and type bytes are checked. The event's length and payload are never read.
    bool isTimeSignature (const juce::uint8* raw, int size) noexcept
    {
        return size >= 2 && raw[0] == 0xff && raw[1] == 0x58;
    }
} // namespace

std::optional<TempoMap> TempoMap::build (const juce::MidiFile& file)
{
    return build (file.getTimeFormat(), [&file] (auto&& visit)
                  {
                      for (int t = 0; t < file.getNumTracks(); ++t)
                          for (const auto* holder : *file.getTrack (t))
                              visit (holder->message.getRawData(), holder->message.getRawDataSize(), holder->message.getTimeStamp()); });
}

std::optional<TempoMap> TempoMap::build (const CompactMidiFile& file)
{
    return build (file.getTimeFormat(), [&file] (auto&& visit)
                  {
                      const auto& events = file.getEvents();
                      // Events are read from index 0 up to the last track's end. With no tracks,
                      // end is 0 and nothing is visited.
                      const auto end = file.getNumTracks() > 0 ? file.trackEnd (file.getNumTracks() - 1) : 0;
                      for (size_t i = 0; i < end; ++i)
                          visit (file.data (events[i]), (int) events[i].size, events[i].time); });
}

template <typename EachEvent>
std::optional<TempoMap> TempoMap::build (int timeFormat, EachEvent&& eachEvent)
{
    TempoMap map;

    if (timeFormat == 0)
        return map; // JUCE leaves the tick values as they are

    if (timeFormat < 0)
    {
        // The high byte is the negated frame rate and the low byte is the subframes per frame. For
        // example, 25 frames and 40 subframes give -(-25) * 40 = 1000 ticks per second. Zero
        // subframes give 0, and the build returns nothing.
        const int divisor = -(timeFormat >> 8) * (timeFormat & 0xff);
        if (divisor <= 0)
            return {};

        map.kind = Kind::smpte;
        map.smpteDivisor = divisor;
        return map;
    }

    map.kind = Kind::metrical;
    // The low 15 bits hold ticks per quarter note, and the starting tempo is 0.5 s per quarter.
    // For example, 480 ticks per quarter gives 0.5 / 480 s per tick until the first tempo event.
    const double tickLength = 1.0 / (timeFormat & 0x7fff);
    map.initialSecondsPerTick = 0.5 * tickLength;

    // Tempo events of every track first, then time signatures, as JUCE gathers them; the
    // stable sort keeps that order among equal times, so the last tempo at a time wins.
    std::vector<MapEvent> events;
    eachEvent ([&events] (const juce::uint8* raw, int size, double tick)
               {
                   if (const auto micros = midiTempo::microsecondsPerQuarter (raw, size))
                       events.push_back ({ tick, micros }); });
    eachEvent ([&events] (const juce::uint8* raw, int size, double tick)
               {
                   if (isTimeSignature (raw, size))
                       events.push_back ({ tick, std::nullopt }); });

    std::stable_sort (events.begin(), events.end(), [] (const MapEvent& a, const MapEvent& b)
                      { return a.tick < b.tick; });

    double lastTime = 0.0, corrected = 0.0, secsPerTick = map.initialSecondsPerTick;
    for (size_t i = 0; i < events.size();)
    {
        const double eventTime = events[i].tick;
        // Corrected time advances over the span since the previous entry at the rate in force
        // before this tick.
        corrected += (eventTime - lastTime) * secsPerTick;
        lastTime = eventTime;

        // All events at one tick are consumed together, so a tick gets a single entry and the last
        // tempo there sets the rate. Time signatures leave the rate unchanged.
        for (; i < events.size() && events[i].tick == eventTime; ++i)
            if (events[i].micros)
                secsPerTick = tickLength * (*events[i].micros / 1000000.0);

        // The three vectors stay the same length and in tick order, which lower_bound below relies
        // on.
        map.times.push_back (eventTime);
        map.correctedTimes.push_back (corrected);
        map.secondsPerTick.push_back (secsPerTick);
    }

    return map;
}

double TempoMap::toSeconds (double ticks) const noexcept
{
    switch (kind)
    {
        case Kind::ticksUnchanged:
            // A time format of 0 leaves timestamps in ticks.
            return ticks;
        case Kind::smpte:
            // A SMPTE format has one constant rate, so no segments are needed.
            return ticks / smpteDivisor;
        case Kind::metrical:
            break;
    }

    // The state after every map entry strictly before this time.
    const auto next = std::lower_bound (times.begin(), times.end(), ticks);
    // lower_bound excludes an entry exactly at ticks, so times up to and including the first entry
    // use the starting rate.
    if (next == times.begin())
        return 0.0 + ticks * initialSecondsPerTick;

    const auto k = (size_t) (next - times.begin()) - 1;
    // For example, take 480 ticks per quarter and a 250000 µs tempo at tick 960. The entry's
    // corrected time is 960 × 0.5 / 480 = 1.0 s. Then toSeconds(1440) = 1.0 + 480 × 0.25 / 480 =
    // 1.25 s.
    return correctedTimes[k] + (ticks - times[k]) * secondsPerTick[k];
}
} // namespace corvanta
