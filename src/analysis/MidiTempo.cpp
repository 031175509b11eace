/*
 * Finds tempo meta events in raw event bytes and turns them into a file's beats per minute. Both
 * fileBpm overloads walk the tracks in order, stop each track at its first usable tempo, and let a
 * later track's tempo overwrite an earlier one.
 */
#include "analysis/MidiTempo.h"

namespace corvanta
{
namespace
{
    double bpmOf (int micros) noexcept
    {
        // 500000 microseconds per quarter gives 60 / 0.5 = 120 BPM; callers pass only positive
        // values.
        return 60.0 / (micros / 1000000.0);
    }
} // namespace

std::optional<int> midiTempo::microsecondsPerQuarter (const juce::MidiMessage& message) noexcept
{
    return microsecondsPerQuarter (message.getRawData(), message.getRawDataSize());
}

std::optional<int> midiTempo::microsecondsPerQuarter (const juce::uint8* raw, int size) noexcept
{
    if (size < 2 || raw[0] != 0xff || raw[1] != 0x51)
        return {};

    // The meta event's length as JUCE's getters read it; they take three data bytes whatever
    // the event's length, so a shorter one carries no usable tempo.
    const auto length = juce::MidiMessage::readVariableLengthValue (raw + 2, size - 2);
    // The smaller of the bytes actually left after the length field and the declared length must
    // be at least 3. For FF 51 03 xx xx xx, length is 3 with 1 byte used, leaving 3 bytes, so it
    // passes, and the data is never read past the message's end.
    if (juce::jmin (size - 2 - length.bytesUsed, length.value) < 3)
        return {};

    const auto* d = raw + 2 + length.bytesUsed;
    // The value is a big-endian 24-bit number, so it is never negative, and the following test
    // rejects only 0.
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
                bpm = bpmOf (*micros);
                // This break leaves only the current track; later tracks are still scanned and can
                // overwrite bpm.
                break;
            }
        }
    }

    return bpm;
}

double midiTempo::fileBpm (const CompactMidiFile& file)
{
    double bpm = defaultBpm;
    const auto& events = file.getEvents();

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        for (auto i = file.trackBegin (t); i < file.trackEnd (t); ++i)
        {
            if (const auto micros = microsecondsPerQuarter (file.data (events[i]), (int) events[i].size))
            {
                bpm = bpmOf (*micros);
                break;
            }
        }
    }

    return bpm;
}
} // namespace corvanta
