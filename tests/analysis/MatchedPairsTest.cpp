#include "analysis/MatchedPairs.h"
#include "analysis/PreviewSequence.h"
#include "fixtures/MidiFixture.h"
#include "fixtures/UniqueTempFolder.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
namespace
{
    // Few channels and keys, so that repeats, overlaps and near misses are frequent: note-offs
    // as 0x80 and as note-ons of velocity 0, controllers, aftertouch and programs whose data
    // byte equals a key, and meta events.
    juce::MidiMessage randomMessage (juce::Random& random)
    {
        const int channel = 1 + random.nextInt (2);
        const int key = 60 + random.nextInt (2);
        switch (random.nextInt (8))
        {
            case 0:
            case 1:
            case 2:
                return juce::MidiMessage::noteOn (channel, key, (juce::uint8) (1 + random.nextInt (127)));
            case 3:
            case 4:
                return juce::MidiMessage::noteOff (channel, key);
            case 5:
                return juce::MidiMessage::noteOn (channel, key, (juce::uint8) 0);
            case 6:
                return random.nextBool() ? juce::MidiMessage::controllerEvent (channel, key, 1) : juce::MidiMessage::aftertouchChange (channel, key, 5);
            default:
                return random.nextBool() ? juce::MidiMessage::programChange (channel, key) : juce::MidiMessage::textMetaEvent (1, "x");
        }
    }

    /** Events in time order; with shuffle, their times are then changed in place, as a shift
        or a quantise would, so that the order no longer follows the times. */
    juce::MidiMessageSequence randomSequence (juce::Random& random, bool shuffle)
    {
        juce::MidiMessageSequence sequence;
        const int count = random.nextInt (40);
        double time = 0.0;
        for (int i = 0; i < count; ++i)
        {
            time += random.nextInt (3) * 0.25; // equal times are common
            sequence.addEvent (randomMessage (random), time);
        }
        if (shuffle)
            for (auto* holder : sequence)
                holder->message.setTimeStamp (random.nextInt (6) * 0.25);
        return sequence;
    }

    /** Fresh holders in the same order, without links. */
    juce::MidiMessageSequence unlinkedCopy (const juce::MidiMessageSequence& source)
    {
        juce::MidiMessageSequence copy;
        for (int i = 0; i < source.getNumEvents(); ++i)
            copy.addEvent (source.getEventPointer (i)->message.withTimeStamp ((double) i));
        for (int i = 0; i < source.getNumEvents(); ++i)
            copy.getEventPointer (i)->message.setTimeStamp (source.getEventTime (i));
        return copy;
    }

    void expectSameSequence (const juce::MidiMessageSequence& ours, const juce::MidiMessageSequence& juces)
    {
        ASSERT_EQ (ours.getNumEvents(), juces.getNumEvents());
        for (int i = 0; i < ours.getNumEvents(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& a = ours.getEventPointer (i)->message;
            const auto& b = juces.getEventPointer (i)->message;
            ASSERT_EQ (a.getRawDataSize(), b.getRawDataSize());
            EXPECT_EQ (std::memcmp (a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()), 0);
            EXPECT_NEAR (a.getTimeStamp(), b.getTimeStamp(), 1e-9);
            EXPECT_EQ (ours.getIndexOfMatchingKeyUp (i), juces.getIndexOfMatchingKeyUp (i));
        }
    }
} // namespace

TEST (MatchedPairs, UpdatePairsAsJucesUpdateMatchedPairsDoes)
{
    juce::Random random (2024);
    for (int round = 0; round < 3000; ++round)
    {
        SCOPED_TRACE (round);
        const auto source = randomSequence (random, round % 3 == 0);
        auto ours = unlinkedCopy (source), juces = unlinkedCopy (source);
        matchedPairs::update (ours);
        juces.updateMatchedPairs();
        expectSameSequence (ours, juces);

        // Pairing what is already paired changes nothing.
        matchedPairs::update (ours);
        expectSameSequence (ours, juces);
    }
}

TEST (MatchedPairs, SortedCopyIsJucesCopySortAndPairing)
{
    juce::Random random (77);
    for (int round = 0; round < 3000; ++round)
    {
        SCOPED_TRACE (round);
        auto source = randomSequence (random, round % 2 == 0);
        source.updateMatchedPairs(); // links to copy, as the player's sequences have

        juce::MidiMessageSequence juces (source);
        juces.sort();
        juces.updateMatchedPairs();
        expectSameSequence (matchedPairs::sortedCopy (source), juces);
    }
}

// The preview against JUCE's own way: its reader pairing every track, its tick conversion, a
// stable merge of the tracks, insertion and its pairing of the whole.
TEST (MatchedPairs, PreviewSequenceIsWhatJucesReadingAndPairingGive)
{
    const auto folder = makeUniqueTempFolder ("corvanta-pairs");
    juce::Random random (5);

    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE (round);
        MidiFixture midi;
        midi.track (0).tempo (0, 400000 + random.nextInt (400000));
        const int tracks = 1 + random.nextInt (4);
        for (int t = 0; t < tracks; ++t)
        {
            auto& track = midi.track (t);
            for (int i = random.nextInt (30); --i >= 0;)
                track.event (randomMessage (random), random.nextInt (8) * 120 + 240);
            if (random.nextInt (4) == 0)
                track.tempo (random.nextInt (8) * 120, 300000 + random.nextInt (600000));
        }
        const auto file = folder.getChildFile ("round.mid");
        ASSERT_TRUE (midi.writeTo (file));

        juce::MidiFile reference;
        juce::FileInputStream in (file);
        ASSERT_TRUE (reference.readFrom (in, true));
        reference.convertTimestampTicksToSeconds();
        std::vector<juce::MidiMessage> merged;
        for (int t = 0; t < reference.getNumTracks(); ++t)
            for (const auto* holder : *reference.getTrack (t))
                merged.push_back (holder->message);
        std::stable_sort (merged.begin(), merged.end(), [] (const auto& a, const auto& b)
                          { return a.getTimeStamp() < b.getTimeStamp(); });
        juce::MidiMessageSequence juces;
        for (const auto& message : merged)
            juces.addEvent (message);
        juces.updateMatchedPairs();
        double firstNote = 0.0;
        for (const auto* holder : juces)
            if (holder->message.isNoteOn())
            {
                firstNote = holder->message.getTimeStamp();
                break;
            }
        for (auto* holder : juces)
            holder->message.setTimeStamp (juce::jmax (0.0, holder->message.getTimeStamp() - firstNote));

        const auto preview = readPreviewSequence (file);
        ASSERT_TRUE (preview.has_value());
        expectSameSequence (preview->sequence, juces);
    }

    folder.deleteRecursively();
}
} // namespace corvanta::test
