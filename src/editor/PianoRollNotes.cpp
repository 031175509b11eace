/*
 * Turns a MIDI sequence's note-ons into bars in sequence order and builds two indexes over them:
 * running maxima of bar ends for time searches, and a counting-sort index grouping bar indices by
 * key. update rebuilds only when isFrom finds another pointer, event count, or first or last time,
 * and rebind keeps the bars when the same sequence moves. drawnRange and pairedRange binary-search
 * those maxima and the starts, falling back to every bar when the starts are unsorted or a bound
 * is NaN. keyRange narrows such a range to one key's bars.
 */
#include "editor/PianoRollNotes.h"

#include <algorithm>
#include <cmath>

namespace corvanta
{
void PianoRollNotes::clear()
{
    source = nullptr;
    // No real count is -1, so isFrom fails for every sequence, even a null one (counted as 0),
    // until the next update.
    sourceEventCount = -1;
    noteBars.clear();
    drawnReach.clear();
    pairedReach.clear();
    byKey.clear();
    keyStart.fill (0);
    lowest = highest = -1;
}

bool PianoRollNotes::isFrom (const juce::MidiMessageSequence* sequence) const noexcept
{
    // A null sequence counts as empty.
    const int count = sequence != nullptr ? sequence->getNumEvents() : 0;

    // The sequence is not owned; a changed length or end points means it was refilled.
    return sequence == source && count == sourceEventCount && (count == 0 || (sequence->getEventTime (0) == sourceFirstTime && sequence->getEventTime (count - 1) == sourceLastTime));
}

void PianoRollNotes::rebind (const juce::MidiMessageSequence* sequence) noexcept
{
    source = sequence;
}

bool PianoRollNotes::update (const juce::MidiMessageSequence* sequence)
{
    if (isFrom (sequence))
        return false;

    const int count = sequence != nullptr ? sequence->getNumEvents() : 0;
    const double firstTime = count > 0 ? sequence->getEventTime (0) : 0.0;
    const double lastTime = count > 0 ? sequence->getEventTime (count - 1) : 0.0;

    clear();
    source = sequence;
    sourceEventCount = count;
    sourceFirstTime = firstTime;
    sourceLastTime = lastTime;
    // clear does not reset these two, so they are reset here before the scan.
    startsInOrder = true;
    largestMagnitude = 0.0;

    // For each key, the bars started but not yet ended by a note-off.
    std::vector<size_t> open[keyCount];

    for (int i = 0; i < count; ++i)
    {
        const auto* event = sequence->getEventPointer (i);
        const auto& message = event->message;
        const auto noteNumber = message.getNoteNumber();

        if (message.isNoteOn())
        {
            const auto start = message.getTimeStamp();
            const auto pairedLength = event->noteOffObject != nullptr ? event->noteOffObject->message.getTimeStamp() - start
                                                                      : unendedNoteSeconds;
            open[noteNumber].push_back (noteBars.size());
            // The drawn end starts at 0.1 seconds and is replaced by the next note-off of that
            // key. For example, note-ons of key 60 at 1.0 and 1.5 followed by a note-off at 2.0
            // both end at 2.0.
            noteBars.push_back ({ start, start + unendedNoteSeconds, pairedLength, noteNumber, message.getVelocity() });
        }
        else if (message.isNoteOff (true))
        {
            for (auto index : open[noteNumber])
                noteBars[index].end = message.getTimeStamp();
            open[noteNumber].clear();
        }
    }

    drawnReach.reserve (noteBars.size());
    pairedReach.reserve (noteBars.size());
    // Starting at minus infinity lets the first bar set every maximum.
    double drawn = -HUGE_VAL, paired = -HUGE_VAL, previousStart = -HUGE_VAL;

    for (const auto& bar : noteBars)
    {
        startsInOrder = startsInOrder && bar.start >= previousStart;
        previousStart = bar.start;
        // A NaN would break the ordering the searches rely on.
        startsInOrder = startsInOrder && ! std::isnan (bar.end) && ! std::isnan (bar.pairedLength);
        // The running maximum never decreases, which is what the searches need. For example, bars
        // (0,5), (1,2) and (3,4) give reaches 5, 5, 5, so searching from 4.5 starts at bar 0,
        // which does reach 4.5.
        drawn = std::max ({ drawn, bar.start, bar.end });
        paired = std::max ({ paired, bar.start, bar.start + bar.pairedLength });
        drawnReach.push_back (drawn);
        pairedReach.push_back (paired);
        // The largest magnitude feeds the view's rounding margin.
        largestMagnitude = std::max ({ largestMagnitude, std::abs (bar.start), std::abs (bar.end), std::abs (bar.start + bar.pairedLength) });
    }

    // A counting sort: two passes, no more memory than the index itself.
    for (const auto& bar : noteBars)
        ++keyStart[(size_t) bar.noteNumber + 1];

    // After this, keyStart[k] counts the bars with a lower key. For example, keys 60, 62, 60 give
    // keyStart[60] = 0, [61] = 2, [62] = 2 and [63] = 3.
    for (size_t key = 1; key < keyStart.size(); ++key)
        keyStart[key] += keyStart[key - 1];

    byKey.resize (noteBars.size());
    // next is a write cursor for each key. Filling in bar order keeps each key's indices
    // ascending, which the lower_bound calls in keyRange rely on.
    auto next = keyStart;

    for (size_t i = 0; i < noteBars.size(); ++i)
        byKey[next[(size_t) noteBars[i].noteNumber]++] = (std::uint32_t) i;

    // Empty keys have equal neighbouring offsets, so the first and last non-empty keys give lowest
    // and highest.
    for (int key = 0; key < keyCount; ++key)
        if (keyStart[(size_t) key + 1] > keyStart[(size_t) key])
        {
            lowest = lowest < 0 ? key : lowest;
            highest = key;
        }

    return true;
}

std::pair<size_t, size_t> PianoRollNotes::keyRange (int noteNumber, std::pair<size_t, size_t> range) const
{
    // An out-of-range key gets the empty range {0, 0}.
    if (noteNumber < 0 || noteNumber >= keyCount)
        return { 0, 0 };

    const auto begin = byKey.begin() + (std::ptrdiff_t) keyStart[(size_t) noteNumber];
    const auto end = byKey.begin() + (std::ptrdiff_t) keyStart[(size_t) noteNumber + 1];
    // Because a key's indices ascend, the two searches find the positions in byKey of its first
    // bar at or after range.first and of its first bar at or after range.second.
    const auto first = std::lower_bound (begin, end, range.first);
    const auto last = std::lower_bound (first, end, range.second);
    return { (size_t) (first - byKey.begin()), (size_t) (last - byKey.begin()) };
}

std::pair<size_t, size_t> PianoRollNotes::range (const std::vector<double>& reach, double from, double to) const
{
    if (! startsInOrder || std::isnan (from) || std::isnan (to))
        return { 0, noteBars.size() };

    // Every bar before first reaches no later than `from`.
    const auto first = (size_t) (std::lower_bound (reach.begin(), reach.end(), from) - reach.begin());
    // last is one past the last bar that starts at or before `to`.
    const auto last = (size_t) (std::upper_bound (noteBars.begin(), noteBars.end(), to, [] (double t, const Bar& bar)
                                                  { return t < bar.start; })
                                - noteBars.begin());
    // The max keeps the range empty rather than reversed, as when `to` is earlier than `from`.
    return { first, std::max (first, last) };
}

std::pair<size_t, size_t> PianoRollNotes::drawnRange (double from, double to) const
{
    return range (drawnReach, from, to);
}

std::pair<size_t, size_t> PianoRollNotes::pairedRange (double from, double to) const
{
    return range (pairedReach, from, to);
}
} // namespace corvanta
