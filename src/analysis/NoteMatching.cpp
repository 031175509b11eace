/*
 * Each event is moved into result.events in input order with a noteOffOf slot of -1. Note-ons and
 * note-offs go to a matchedPairs::Pairing under their new indices, and the pairing fills in slots
 * through link. A note-on whose key still needs ending is preceded by an added note-off at its own
 * time.
 */
#include "analysis/NoteMatching.h"

#include "analysis/MatchedPairs.h"

namespace corvanta
{
MatchedNotes matchNotes (std::vector<juce::MidiMessage>&& events)
{
    MatchedNotes result;
    result.events.reserve (events.size());
    result.noteOffOf.reserve (events.size());

    matchedPairs::Pairing<int> pairing;
    // Given to the pairing, which decides when to call it; it records the ending event's index in
    // the note-on's slot.
    const auto link = [&result] (int noteOn, int end)
    { result.noteOffOf[(size_t) noteOn] = end; };

    const auto add = [&result] (juce::MidiMessage&& message)
    {
        result.events.push_back (std::move (message));
        result.noteOffOf.push_back (-1);
        // Index of the message just added, which the pairing keys its links by.
        return (int) result.events.size() - 1;
    };

    for (auto& event : events)
    {
        if (event.isNoteOn())
        {
            const auto key = matchedPairs::keyOf (event);
            if (pairing.needsNoteOffBefore (key))
            {
                // Same channel, note and timestamp as the note-on, and added before it, so the
                // result stays in time order.
                auto noteOff = juce::MidiMessage::noteOff (event.getChannel(), event.getNoteNumber());
                noteOff.setTimeStamp (event.getTimeStamp());
                pairing.insertedNoteOff (key, add (std::move (noteOff)), link);
            }
            pairing.noteOn (key, add (std::move (event)));
        }
        else if (event.isNoteOff())
        {
            const auto key = matchedPairs::keyOf (event);
            pairing.noteOff (key, add (std::move (event)), link);
        }
        else
        {
            add (std::move (event));
        }
    }

    // The messages were moved out, so the emptied input is left cleared.
    events.clear();
    return result;
}
} // namespace corvanta
