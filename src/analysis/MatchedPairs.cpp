/*
 * Links each note-on in a juce::MidiMessageSequence to the event that ends it, using Pairing,
 * which keeps one waiting slot per channel and note number. Builder appends copies of messages to
 * its own sequence and inserts the note-off a repeated note-on needs. update links a sequence in
 * place and falls back to rebuilding through a Builder, or to JUCE, only once an insertion is
 * needed. sortedCopy orders the events stably by time and rebuilds them. A Builder must be fed in
 * time order and is emptied by take.
 */
#include "analysis/MatchedPairs.h"

#include <algorithm>
#include <vector>

namespace corvanta
{
namespace matchedPairs
{
    using Holder = juce::MidiMessageSequence::MidiEventHolder;

    // The link callback Pairing calls to attach a note-on to its end.
    static void link (Holder* noteOn, Holder* end) noexcept { noteOn->noteOffObject = end; }

    void Builder::add (const juce::MidiMessage& message)
    {
        if (message.isNoteOn())
        {
            const auto key = keyOf (message);
            // The check runs before this note-on is recorded, so the inserted note-off, stamped
            // with the same time, ends the earlier note and comes ahead of this one.
            if (pairing.needsNoteOffBefore (key))
            {
                auto noteOff = juce::MidiMessage::noteOff (message.getChannel(), message.getNoteNumber());
                noteOff.setTimeStamp (message.getTimeStamp());
                pairing.insertedNoteOff (key, sequence.addEvent (noteOff), link);
                ++inserted;
            }

            auto* added = sequence.addEvent (message);
            // A note-on starts unlinked and stays so when no end follows.
            added->noteOffObject = nullptr;
            pairing.noteOn (key, added);
            return;
        }

        // isNoteOn() is false for velocity 0 while isNoteOff() is true, so a velocity-0 note-on is
        // paired here as a note-off.
        auto* added = sequence.addEvent (message);
        if (message.isNoteOff())
            pairing.noteOff (keyOf (message), added, link);
    }

    juce::MidiMessageSequence Builder::take()
    {
        // reset only moves start up to count, and count keeps growing, so orders stay unique
        // across builds.
        pairing.reset();
        inserted = 0;
        juce::MidiMessageSequence result;
        result.swapWith (sequence);
        return result;
    }

    void update (juce::MidiMessageSequence& sequence)
    {
        // Linked in place while no note-off has to be inserted, which is the usual case.
        Pairing<Holder*> pairing;
        // The negated comparison also marks a NaN time stamp as out of order.
        bool inTimeOrder = true;
        double lastTime = 0.0;
        int index = 0;
        const int numEvents = sequence.getNumEvents();

        for (; index < numEvents; ++index)
        {
            auto* holder = sequence.getEventPointer (index);
            const auto& message = holder->message;

            if (index > 0 && ! (message.getTimeStamp() >= lastTime))
                inTimeOrder = false;
            lastTime = message.getTimeStamp();

            if (message.isNoteOn())
            {
                // Linking stops at the first note-on that needs an insertion; the links made so
                // far are redone by whichever path follows.
                if (pairing.needsNoteOffBefore (keyOf (message)))
                    break;
                holder->noteOffObject = nullptr;
                pairing.noteOn (keyOf (message), holder);
            }
            else if (message.isNoteOff())
            {
                pairing.noteOff (keyOf (message), holder, link);
            }
        }

        if (index == numEvents)
            return;

        // The time-order check is finished over the remaining events only when this path is taken.
        for (int i = index + 1; i < numEvents && inTimeOrder; ++i)
            inTimeOrder = sequence.getEventTime (i) >= sequence.getEventTime (i - 1);

        // A Builder takes events only in time order, so an out-of-order sequence that needs an
        // insertion is left to JUCE.
        if (! inTimeOrder)
        {
            sequence.updateMatchedPairs();
            return;
        }

        Builder builder;
        // The sequence is rebuilt from the start, and the partial links vanish with the old
        // holders.
        for (const auto* holder : sequence)
            builder.add (holder->message);
        auto rebuilt = builder.take();
        sequence.swapWith (rebuilt);
    }

    juce::MidiMessageSequence sortedCopy (const juce::MidiMessageSequence& sequence)
    {
        // Only pointers are ordered. The stable sort keeps equal-time events in their array order,
        // and an already sorted sequence is not sorted again.
        std::vector<const Holder*> order (sequence.begin(), sequence.end());
        const auto earlier = [] (const Holder* a, const Holder* b)
        { return a->message.getTimeStamp() < b->message.getTimeStamp(); };
        if (! std::is_sorted (order.begin(), order.end(), earlier))
            std::stable_sort (order.begin(), order.end(), earlier);

        Builder builder;
        for (const auto* holder : order)
            builder.add (holder->message);
        return builder.take();
    }
} // namespace matchedPairs
} // namespace corvanta
