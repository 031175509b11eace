#include "analysis/MatchedPairs.h"

#include <algorithm>
#include <vector>

namespace corvanta
{
namespace matchedPairs
{
    using Holder = juce::MidiMessageSequence::MidiEventHolder;

    void Builder::add (const juce::MidiMessage& message)
    {
        if (message.isNoteOn())
        {
            auto*& earlier = waiting[keyOf (message)];
            if (earlier != nullptr)
            {
                auto noteOff = juce::MidiMessage::noteOff (message.getChannel(), message.getNoteNumber());
                noteOff.setTimeStamp (message.getTimeStamp());
                earlier->noteOffObject = sequence.addEvent (noteOff);
                ++inserted;
            }

            earlier = sequence.addEvent (message);
            earlier->noteOffObject = nullptr;
            return;
        }

        auto* added = sequence.addEvent (message);

        if (message.isNoteOff())
        {
            if (auto*& earlier = waiting[keyOf (message)]; earlier != nullptr)
            {
                earlier->noteOffObject = added;
                earlier = nullptr;
            }
        }
    }

    juce::MidiMessageSequence Builder::take()
    {
        waiting.fill (nullptr);
        inserted = 0;
        juce::MidiMessageSequence result;
        result.swapWith (sequence);
        return result;
    }

    void update (juce::MidiMessageSequence& sequence)
    {
        // Linked in place while no note-off has to be inserted, which is the usual case.
        std::array<Holder*, 16 * 256> waiting {};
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
                auto*& earlier = waiting[keyOf (message)];
                if (earlier != nullptr)
                    break;
                holder->noteOffObject = nullptr;
                earlier = holder;
            }
            else if (message.isNoteOff())
            {
                if (auto*& earlier = waiting[keyOf (message)]; earlier != nullptr)
                {
                    earlier->noteOffObject = holder;
                    earlier = nullptr;
                }
            }
        }

        if (index == numEvents)
            return;

        for (int i = index + 1; i < numEvents && inTimeOrder; ++i)
            inTimeOrder = sequence.getEventTime (i) >= sequence.getEventTime (i - 1);

        if (! inTimeOrder)
        {
            sequence.updateMatchedPairs();
            return;
        }

        Builder builder;
        for (const auto* holder : sequence)
            builder.add (holder->message);
        auto rebuilt = builder.take();
        sequence.swapWith (rebuilt);
    }

    juce::MidiMessageSequence sortedCopy (const juce::MidiMessageSequence& sequence)
    {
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
