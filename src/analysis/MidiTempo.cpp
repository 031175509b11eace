#include "analysis/MidiTempo.h"

namespace corvanta
{
std::optional<int> midiTempo::microsecondsPerQuarter (const juce::MidiMessage& message) noexcept
{
    // JUCE's own tempo getters read three data bytes whatever the event's length.
    const auto* raw = message.getRawData();
    if (message.getRawDataSize() < 2 || raw[0] != 0xff || raw[1] != 0x51)
        return {};

    if (message.getMetaEventLength() < 3)
        return {};

    const auto* d = message.getMetaEventData();
    const int value = (d[0] << 16) | (d[1] << 8) | d[2];
    if (value <= 0)
        return {};

    return value;
}

double midiTempo::fileBpm (const juce::MidiFile& file)
{
    double bpm = defaultBpm;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        for (const auto* holder : *file.getTrack (t))
        {
            if (const auto micros = microsecondsPerQuarter (holder->message))
            {
                bpm = 60.0 / (*micros / 1000000.0);
                break;
            }
        }
    }

    return bpm;
}
} // namespace corvanta
