#pragma once

#include "playback/TessaroPlugin.h"

#include <array>
#include <vector>

namespace corvanta::test
{
/** One MIDI message as its three bytes, so expectations read as status, data 1, data 2. */
using Bytes = std::array<int, 3>;

inline Bytes noteOnBytes (int channel, int note, int velocity) { return { 0x90 + channel - 1, note, velocity }; }
inline Bytes noteOffBytes (int channel, int note) { return { 0x80 + channel - 1, note, 0 }; }

/** The 16 All Notes Off controllers, channels 1 to 16 in order. */
std::vector<Bytes> allNotesOffBytes();

/** A player on a clock the test moves, processed one block at a time. */
class PlayerHarness
{
public:
    explicit PlayerHarness (int blockSize = 512);

    /** Loads the sequence, restarts at its first note, answers the load's all-notes-off request
        in a stopped block, then starts playback. The clock stands at the first note afterwards. */
    void loadAndStart (const juce::MidiMessageSequence& sequence, double lengthSeconds);

    /** Processes one block with the sequence position (seconds since position 0) at pos. */
    std::vector<Bytes> blockAt (double pos);

    /** Processes one block at the clock's current time. */
    std::vector<Bytes> block();

    /** The played notes now held, in order. */
    std::vector<int> playedNotes();

    TessaroDetector::TessaroPlugin player;
    double now = 1000.0;
    juce::AudioBuffer<float> buffer;
    std::vector<int> samplePositions; // of the last block's events
};

/** Shorthand for building sequences in seconds. */
juce::MidiMessageSequence& addNote (juce::MidiMessageSequence& sequence,
                                    int channel,
                                    int note,
                                    int velocity,
                                    double on,
                                    double off);
} // namespace corvanta::test
