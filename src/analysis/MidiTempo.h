#pragma once

#include "analysis/CompactMidiFile.h"

#include <optional>

namespace corvanta
{
namespace midiTempo
{
    static constexpr double defaultBpm = 120.0;

    /** The microseconds per quarter note of a tempo meta event (0xFF 0x51), or nothing when
        the message is no tempo event or carries no usable tempo: fewer than three data bytes,
        or the value 0, which has no finite tempo and so counts as absent. */
    std::optional<int> microsecondsPerQuarter (const juce::MidiMessage& message) noexcept;

    /** The same for an event's raw bytes. */
    std::optional<int> microsecondsPerQuarter (const juce::uint8* raw, int size) noexcept;

    /** The file's tempo in beats per minute: the first usable tempo event of each track, the
        last track that has one winning; defaultBpm when none has one. Unrounded. */
    double fileBpm (const juce::MidiFile& file);
    double fileBpm (const CompactMidiFile& file);
} // namespace midiTempo
} // namespace corvanta
