#include "analysis/NoteMatching.h"

#include "analysis/MatchedPairs.h"

namespace corvanta
{
MatchedNotes matchNotes (std::vector<juce::MidiMessage>&& events)
{
    MatchedNotes result;
    result.events.reserve (events.size());
    result.noteOffOf.reserve (events.size());

    // The note-on of each channel and note number still waiting for its end.
    std::vector<int> waiting (16 * 256, -1);

    const auto add = [&result] (juce::MidiMessage&& message)
    {
        result.events.push_back (std::move (message));
        result.noteOffOf.push_back (-1);
        return (int) result.events.size() - 1;
    };

    for (auto& event : events)
    {
        if (! event.isNoteOn() && ! event.isNoteOff())
        {
            add (std::move (event));
            continue;
        }

        int& waitingOn = waiting[matchedPairs::keyOf (event)];

        if (event.isNoteOn())
        {
            if (waitingOn >= 0)
            {
                auto noteOff = juce::MidiMessage::noteOff (event.getChannel(), event.getNoteNumber());
                noteOff.setTimeStamp (event.getTimeStamp());
                result.noteOffOf[(size_t) waitingOn] = add (std::move (noteOff));
            }
            waitingOn = add (std::move (event));
        }
        else
        {
            const int index = add (std::move (event));
            if (waitingOn >= 0)
                result.noteOffOf[(size_t) waitingOn] = index;
            waitingOn = -1;
        }
    }

    events.clear();
    return result;
}
} // namespace corvanta
