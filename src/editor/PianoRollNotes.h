#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvanta
{
/** The note-ons of a sequence as piano-roll bars, in sequence order, with what is needed to
    find the few that touch a span of time without visiting the others.

    A bar ends where it is drawn (the first later note-off of its pitch on any channel) and,
    for the hover test, where the sequence pairs it (its matched note-off); either one is
    0.1 seconds long without a note-off.

    Built on any thread: update reads the sequence and writes only this object, so a worker may
    build the bars of a sequence nothing changes meanwhile and hand them over, moved, to the
    message thread.
    @code
    PianoRollNotes notes;
    notes.update (&sequence);
    auto [first, last] = notes.drawnRange (10.0, 20.0);
    @endcode
*/
class PianoRollNotes
{
public:
    struct Bar
    {
        double start;
        double end; // as drawn
        double pairedLength; // to the note-off the sequence pairs it with
        int noteNumber;
        int velocity;
    };

    static constexpr double unendedNoteSeconds = 0.1;
    // A note number is a byte, which a malformed file may fill beyond 127.
    static constexpr int keyCount = 256;

    /** Rebuilds the bars when the sequence is not the one they were made from; true when it did. */
    bool update (const juce::MidiMessageSequence* sequence);

    /** True when the bars are those of this sequence as it is now. */
    bool isFrom (const juce::MidiMessageSequence* sequence) const noexcept;

    /** The sequence the bars were built from now lives at `sequence` (moved, same events), so
        isFrom holds for it; for a sequence with other events it does not, and update rebuilds. */
    void rebind (const juce::MidiMessageSequence* sequence) noexcept;

    /** Forgets the bars, so the next update rebuilds them. */
    void clear();

    const std::vector<Bar>& bars() const noexcept { return noteBars; }

    /** Indices [first, last) holding every bar that starts at or before `to` and whose drawn end
        (or start) is at or after `from`; the whole list when the starts are out of order. */
    std::pair<size_t, size_t> drawnRange (double from, double to) const;

    /** The same for the paired ends. */
    std::pair<size_t, size_t> pairedRange (double from, double to) const;

    /** The bars of one key among the indices [range.first, range.second), in sequence order:
        positions into keyBarIndices(). */
    std::pair<size_t, size_t> keyRange (int noteNumber, std::pair<size_t, size_t> range) const;

    /** Every bar's index, grouped by key in ascending order and in sequence order within a key. */
    const std::vector<std::uint32_t>& keyBarIndices() const noexcept { return byKey; }

    /** The largest magnitude of any bar's start or end, for rounding margins. */
    double largestTime() const noexcept { return largestMagnitude; }

    /** The lowest and the highest note number of any bar; -1 for both without bars. */
    int lowestKey() const noexcept { return lowest; }
    int highestKey() const noexcept { return highest; }

private:
    std::pair<size_t, size_t> range (const std::vector<double>& reach, double from, double to) const;

    const juce::MidiMessageSequence* source = nullptr;
    int sourceEventCount = -1;
    double sourceFirstTime = 0.0, sourceLastTime = 0.0;

    std::vector<Bar> noteBars;
    // Running maxima over the bars so far of max (start, end): sorted, so searchable.
    std::vector<double> drawnReach, pairedReach;
    // A key's bars are byKey[keyStart[key]] up to byKey[keyStart[key + 1]].
    std::vector<std::uint32_t> byKey;
    std::array<size_t, keyCount + 1> keyStart {};
    bool startsInOrder = true;
    double largestMagnitude = 0.0;
    int lowest = -1, highest = -1;
};
} // namespace corvanta
