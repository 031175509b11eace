/*
 * Drives a playback plugin on a clock the test owns, so each processBlock call sees a chosen time,
 * and returns the block's MIDI output as status and data byte triples. The constructor points the
 * plugin's clock at the now field and prepares it at 44.1 kHz. loadAndStart must run before
 * blockAt, because blockAt places the clock relative to the player's recorded playbackStartTime.
 */
#include "PlayerHarness.h"

namespace corvanta::test
{
std::vector<Bytes> allNotesOffBytes()
{
    std::vector<Bytes> result;

    for (int channel = 1; channel <= 16; ++channel)
        result.push_back ({ 0xB0 + channel - 1, 123, 0 });

    return result;
}

PlayerHarness::PlayerHarness (int blockSize)
    : buffer (2, blockSize)
{
    // The lambda reads now on every call, so changing now between blocks moves the player's time
    // without any other call.
    player.setClock ([this]
                     { return now; });
    player.prepareToPlay (44100.0, blockSize);
}

void PlayerHarness::loadAndStart (const juce::MidiMessageSequence& sequence, double lengthSeconds)
{
    player.loadPlaybackSequence (sequence, lengthSeconds, 120.0, "/music/test.mid");
    player.resetPlayback();
    // This block runs before isPlaying is set, so the all-notes-off the load asks for comes out
    // while playback is stopped.
    block();
    player.isPlaying = true;
}

std::vector<Bytes> PlayerHarness::blockAt (double pos)
{
    // pos is measured from the player's start time, so a start time of 1000 and a pos of 0.5 put
    // now at 1000.5.
    now = player.playbackStartTime.load() + pos;
    return block();
}

std::vector<Bytes> PlayerHarness::block()
{
    juce::MidiBuffer midi;
    player.processBlock (buffer, midi);

    std::vector<Bytes> result;
    // Cleared each block so that its entries line up index by index with the returned messages.
    samplePositions.clear();

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        const auto* raw = message.getRawData();
        // A missing data byte is stored as -1, so a shorter message never equals an expectation
        // that has a real byte there.
        result.push_back ({ raw[0], message.getRawDataSize() > 1 ? raw[1] : -1, message.getRawDataSize() > 2 ? raw[2] : -1 });
        samplePositions.push_back (metadata.samplePosition);
    }

    return result;
}

std::vector<int> PlayerHarness::playedNotes()
{
    // Takes the same mutex the player uses for activeNotes while the list is copied.
    const std::lock_guard<std::mutex> lock (player.activeNotesLock);
    std::vector<int> result;

    for (const auto& note : player.activeNotes)
        result.push_back (note.playedNote);

    return result;
}

juce::MidiMessageSequence& addNote (juce::MidiMessageSequence& sequence,
                                    int channel,
                                    int note,
                                    int velocity,
                                    double on,
                                    double off)
{
    sequence.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), on);
    sequence.addEvent (juce::MidiMessage::noteOff (channel, note), off);
    return sequence;
}
} // namespace corvanta::test
