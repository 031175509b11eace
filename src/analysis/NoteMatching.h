#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace corvanta
{
/** Events with their note-ons tied to the note-offs that end them. */
struct MatchedNotes
{
    std::vector<juce::MidiMessage> events;
    std::vector<int> noteOffOf; // per event: the index of a note-on's note-off, else -1
};

/** The pairing of matchedPairs (JUCE's updateMatchedPairs, the note-offs it inserts included)
    on plain events, for work that reorders events before they become a sequence and so should
    not pay for a heap object per event. events must be in time order; the result is too. */
MatchedNotes matchNotes (std::vector<juce::MidiMessage>&& events);
} // namespace corvanta
