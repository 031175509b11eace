/*
 * Checks matchNotes against juce::MidiMessageSequence::updateMatchedPairs over 20 random streams
 * of 400 events each. Every event goes both to a plain vector, which matchNotes takes, and to a
 * JUCE sequence that is then matched in place. Both results must then agree event for event: the
 * same raw bytes, the same timestamp, and for each event the same partner index, with -1 where
 * JUCE links nothing. The seed is fixed, so each run sees the same streams.
 */
#include "analysis/NoteMatching.h"

#include <gtest/gtest.h>

using corvanta::matchNotes;

namespace
{
// Copies a message's raw bytes into a vector, so gtest can compare two messages and print both
// when they differ.
std::vector<juce::uint8> bytesOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}
} // namespace

TEST (NoteMatchingTest, MatchesAsJuceDoesWithTheNoteOffsJuceAdds)
{
    // Few channels and pitches, so notes overlap, repeat and go unended; velocity 0 note-ons
    // and controllers whose number equals a pitch among them.
    juce::Random random (11);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        std::vector<juce::MidiMessage> events;
        juce::MidiMessageSequence expected;
        double time = 0.0;
        for (int i = 0; i < 400; ++i)
        {
            // nextInt (3) gives 0, 1 or 2, so about a third of the steps add no time and several
            // events share one timestamp; the order of ties is then checked too.
            time += random.nextInt (3);
            const int channel = 1 + random.nextInt (2);
            const int note = 60 + random.nextInt (3);
            juce::MidiMessage m;
            switch (random.nextInt (5))
            {
                case 0:
                case 1:
                    // On average one note-on in three has velocity 0.
                    m = juce::MidiMessage::noteOn (channel, note, (juce::uint8) (random.nextInt (3) == 0 ? 0 : 90));
                    break;
                case 2:
                case 3:
                    m = juce::MidiMessage::noteOff (channel, note, (juce::uint8) random.nextInt (64));
                    break;
                default:
                    m = juce::MidiMessage::controllerEvent (channel, note, 1);
                    break;
            }
            m.setTimeStamp (time);
            events.push_back (m);
            expected.addEvent (m);
        }
        // The reference: after this call, the events of expected, including any the call adds, are
        // what matched.events must equal, in the same order.
        expected.updateMatchedPairs();

        // events is moved in and not read afterwards.
        const auto matched = matchNotes (std::move (events));
        ASSERT_EQ ((int) matched.events.size(), expected.getNumEvents());
        for (int i = 0; i < expected.getNumEvents(); ++i)
        {
            const auto* holder = expected.getEventPointer (i);
            ASSERT_EQ (bytesOf (matched.events[(size_t) i]), bytesOf (holder->message)) << i;
            ASSERT_EQ (matched.events[(size_t) i].getTimeStamp(), holder->message.getTimeStamp()) << i;
            // A null noteOffObject means JUCE linked no partner, which noteOffOf must give as -1.
            const int noteOff = holder->noteOffObject != nullptr ? expected.getIndexOf (holder->noteOffObject) : -1;
            ASSERT_EQ (matched.noteOffOf[(size_t) i], noteOff) << i;
        }
    }
}
