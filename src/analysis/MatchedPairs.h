#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace corvanta
{
/** The pairing of juce::MidiMessageSequence::updateMatchedPairs, in linear time.

    Its rule: each note-on is linked to the next event of the same channel and note number that
    is a note-on or a note-off. A note-off (or a note-on of velocity 0) becomes its note-off; a
    further note-on gets a note-off inserted just before it, at its time, which ends the first
    note. A note-on with neither after it keeps no note-off. The inserted note-off carries the
    note number without its top bit, and a note-on processed after the one it ends may meet it
    first. JUCE inserts into its array for every such pair, and searches on from every note-on,
    which a large file makes quadratic. */
namespace matchedPairs
{
    /** The slot of a note event's channel and note number, as JUCE reads them. */
    inline size_t keyOf (const juce::MidiMessage& noteEvent) noexcept
    {
        return (size_t) (noteEvent.getChannel() - 1) * 256 + (size_t) noteEvent.getNoteNumber();
    }

    /** The rule on note events fed in time order, each named by a Ref of the caller's; link
        (noteOn, end) is called for every note-on that gets its end. */
    template <typename Ref>
    class Pairing
    {
    public:
        /** True when a note-on of this key must have a note-off inserted just before it. */
        bool needsNoteOffBefore (size_t key) const noexcept { return isWaiting (waiting[key]); }

        /** The note-off inserted before a note-on of key. Its note number is the key's without
            its top bit, so for a number byte over 127 it also ends a note of that number struck
            after the one it ends: JUCE inserts it before that note looks for its end. */
        template <typename Link>
        void insertedNoteOff (size_t key, Ref noteOff, Link&& link)
        {
            auto& ended = waiting[key];
            link (ended.ref, noteOff);
            if ((key & 0x80) != 0)
                if (auto& other = waiting[key & ~(size_t) 0x80]; isWaiting (other) && other.order > ended.order)
                    end (other, noteOff, link);
            ended.order = 0;
        }

        void noteOn (size_t key, Ref noteOn) noexcept { waiting[key] = { noteOn, ++count }; }

        template <typename Link>
        void noteOff (size_t key, Ref noteOff, Link&& link)
        {
            if (auto& ended = waiting[key]; isWaiting (ended))
                end (ended, noteOff, link);
        }

        /** Forgets every waiting note-on, in constant time. */
        void reset() noexcept { start = count; }

    private:
        struct Waiting
        {
            Ref ref {};
            std::uint64_t order = 0; // of the note-ons fed, from 1; 0 once ended
        };

        bool isWaiting (const Waiting& w) const noexcept { return w.order > start; }

        template <typename Link>
        static void end (Waiting& w, Ref noteOff, Link& link)
        {
            link (w.ref, noteOff);
            w.order = 0;
        }

        std::array<Waiting, 16 * 256> waiting {};
        std::uint64_t count = 0, start = 0;
    };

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
        Pairing<juce::MidiMessageSequence::MidiEventHolder*> pairing;
        int inserted = 0;
    };

    /** As sequence.updateMatchedPairs(). Linear unless the sequence is out of time order and
        needs a note-off inserted, which is left to JUCE. */
    void update (juce::MidiMessageSequence& sequence);

    /** What copying the sequence, sort() and updateMatchedPairs() give, in O(n log n). */
    juce::MidiMessageSequence sortedCopy (const juce::MidiMessageSequence& sequence);
} // namespace matchedPairs
} // namespace corvanta
