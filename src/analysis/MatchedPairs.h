#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace corvanta
{
/** The pairing of juce::MidiMessageSequence::updateMatchedPairs, in linear time.

    Its rule: each note-on is linked to the next event of the same channel and note number that
    is a note-on or a note-off. A note-off (or a note-on of velocity 0) becomes its note-off; a
    further note-on gets a note-off inserted just before it, at its time, which ends the first
    note. A note-on with neither after it keeps no note-off. JUCE inserts into its array for
    every such pair, and searches on from every note-on, which a large file makes quadratic. */
namespace matchedPairs
{
    /** Appends events in time order (never earlier than the last), pairing them as they come. */
    class Builder
    {
    public:
        void add (const juce::MidiMessage& message);

        /** The sequence built so far; the builder starts empty again. */
        juce::MidiMessageSequence take();

        /** Note-offs inserted so far. */
        int getInsertedNoteOffCount() const noexcept { return inserted; }

    private:
        juce::MidiMessageSequence sequence;
        std::array<juce::MidiMessageSequence::MidiEventHolder*, 16 * 256> waiting {};
        int inserted = 0;
    };

    /** As sequence.updateMatchedPairs(). Linear unless the sequence is out of time order and
        needs a note-off inserted, which is left to JUCE. */
    void update (juce::MidiMessageSequence& sequence);

    /** What copying the sequence, sort() and updateMatchedPairs() give, in O(n log n). */
    juce::MidiMessageSequence sortedCopy (const juce::MidiMessageSequence& sequence);

    /** The slot of a note event's channel and note number, as JUCE reads them. */
    inline size_t keyOf (const juce::MidiMessage& noteEvent) noexcept
    {
        return (size_t) (noteEvent.getChannel() - 1) * 256 + (size_t) noteEvent.getNoteNumber();
    }
} // namespace matchedPairs
} // namespace corvanta
