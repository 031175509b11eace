/*
 * Tests the note pairing against JUCE as the reference. matchedPairs::update, sortedCopy, Builder,
 * matchNotes, midiFileReader::readFile and readPreviewSequence must give the same events, bytes,
 * times and note-off indices as JUCE's updateMatchedPairs, sort and MidiFile::readFrom. Inputs
 * come from seeded random sequences, random files written through MidiFixture, hand-built type 1
 * files and a table of malformed tracks with note bytes of 0x80 and above. unlinkedCopy gives each
 * side its own unpaired holders, and expectSameSequence is the shared comparison.
 */
#include "analysis/MatchedPairs.h"
#include "analysis/MidiFileReader.h"
#include "analysis/NoteMatching.h"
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
        // Only two channels and two keys, so notes on the same key and channel often overlap.
        const int channel = 1 + random.nextInt (2);
        const int key = 60 + random.nextInt (2);
        // Three of eight draws are note-ons, two are note-offs, one is a velocity-0 note-on and
        // two are other events.
        switch (random.nextInt (8))
        {
            case 0:
            case 1:
            case 2:
                // Velocity runs from 1 to 127 and is never 0, so this is always a real note-on.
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
        // 0 to 39 events, so empty sequences are tried too.
        const int count = random.nextInt (40);
        double time = 0.0;
        for (int i = 0; i < count; ++i)
        {
            // Steps of 0, 0.25 or 0.5.
            time += random.nextInt (3) * 0.25; // equal times are common
            sequence.addEvent (randomMessage (random), time);
        }
        // Times are then set anew between 0 and 1.25 after the events were placed, which leaves
        // the holders out of time order.
        if (shuffle)
            for (auto* holder : sequence)
                holder->message.setTimeStamp (random.nextInt (6) * 0.25);
        return sequence;
    }

    /** Fresh holders in the same order, without links. */
    juce::MidiMessageSequence unlinkedCopy (const juce::MidiMessageSequence& source)
    {
        juce::MidiMessageSequence copy;
        // Adding with times 0, 1, 2 and so on keeps the source order, since each new time is the
        // largest so far. Adding with the source times would let addEvent reorder a shuffled
        // sequence.
        for (int i = 0; i < source.getNumEvents(); ++i)
            copy.addEvent (source.getEventPointer (i)->message.withTimeStamp ((double) i));
        // The real times are then put back in place, so the copy matches the source event for
        // event, with no note-off links.
        for (int i = 0; i < source.getNumEvents(); ++i)
            copy.getEventPointer (i)->message.setTimeStamp (source.getEventTime (i));
        return copy;
    }

    void expectSameSequence (const juce::MidiMessageSequence& ours, const juce::MidiMessageSequence& juces)
    {
        // Asserted so that the loop below never indexes past either sequence.
        ASSERT_EQ (ours.getNumEvents(), juces.getNumEvents());
        for (int i = 0; i < ours.getNumEvents(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& a = ours.getEventPointer (i)->message;
            const auto& b = juces.getEventPointer (i)->message;
            ASSERT_EQ (a.getRawDataSize(), b.getRawDataSize());
            // Raw bytes are compared so that a note-off and a velocity-0 note-on, or two events
            // differing in channel or key, never pass as equal.
            EXPECT_EQ (std::memcmp (a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()), 0);
            EXPECT_NEAR (a.getTimeStamp(), b.getTimeStamp(), 1e-9);
            // Both sides give -1 for an event without a matching note-off, so unpaired note-ons
            // must agree too.
            EXPECT_EQ (ours.getIndexOfMatchingKeyUp (i), juces.getIndexOfMatchingKeyUp (i));
        }
    }

    /** The preview against JUCE's own way: its reader pairing every track, its tick
        conversion, a stable merge of the tracks, insertion and its pairing of the whole. */
    void expectPreviewAsJucesReadingGives (const juce::File& file)
    {
        juce::MidiFile reference;
        juce::FileInputStream in (file);
        // The second argument asks JUCE's reader to create matching note-offs for every track.
        ASSERT_TRUE (reference.readFrom (in, true));
        reference.convertTimestampTicksToSeconds();
        std::vector<juce::MidiMessage> merged;
        for (int t = 0; t < reference.getNumTracks(); ++t)
            for (const auto* holder : *reference.getTrack (t))
                merged.push_back (holder->message);
        // A stable sort keeps events of equal time in track order, earlier tracks first; this is
        // the merge the preview must reproduce.
        std::stable_sort (merged.begin(), merged.end(), [] (const auto& a, const auto& b)
                          { return a.getTimeStamp() < b.getTimeStamp(); });
        juce::MidiMessageSequence juces;
        for (const auto& message : merged)
            juces.addEvent (message);
        juces.updateMatchedPairs();
        // The time of the first note-on, or 0 when there is none.
        double firstNote = 0.0;
        for (const auto* holder : juces)
            if (holder->message.isNoteOn())
            {
                firstNote = holder->message.getTimeStamp();
                break;
            }
        // Every event moves back by that time, and earlier events are clamped at 0. With a first
        // note at 1.5, an event at 0 stays at 0 and one at 2.0 goes to 0.5.
        for (auto* holder : juces)
            holder->message.setTimeStamp (juce::jmax (0.0, holder->message.getTimeStamp() - firstNote));

        const auto preview = readPreviewSequence (file);
        ASSERT_TRUE (preview.has_value());
        expectSameSequence (preview->sequence, juces);
    }
} // namespace

TEST (MatchedPairs, UpdatePairsAsJucesUpdateMatchedPairsDoes)
{
    // A fixed seed makes any failing round reproducible, and the round number is traced.
    juce::Random random (2024);
    for (int round = 0; round < 3000; ++round)
    {
        SCOPED_TRACE (round);
        // Every third round uses an out-of-order sequence.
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

        // JUCE's side copies the linked source, sorts it and pairs it again; sortedCopy must give
        // that same result from the unsorted source.
        juce::MidiMessageSequence juces (source);
        juces.sort();
        juces.updateMatchedPairs();
        expectSameSequence (matchedPairs::sortedCopy (source), juces);
    }
}

TEST (MatchedPairs, PreviewSequenceIsWhatJucesReadingAndPairingGive)
{
    // One folder serves all rounds; each round overwrites round.mid in it.
    const auto folder = makeUniqueTempFolder ("corvanta-pairs");
    juce::Random random (5);

    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE (round);
        MidiFixture midi;
        // Track 0 opens at tick 0 with a tempo of 400000 to 799999 microseconds per quarter.
        midi.track (0).tempo (0, 400000 + random.nextInt (400000));
        const int tracks = 1 + random.nextInt (4);
        for (int t = 0; t < tracks; ++t)
        {
            auto& track = midi.track (t);
            // Up to 29 events per track, each at a tick drawn from 240, 360 and so on up to 1080.
            for (int i = random.nextInt (30); --i >= 0;)
                track.event (randomMessage (random), random.nextInt (8) * 120 + 240);
            // One track in four also gets a tempo change, so tempo events can sit on tracks other
            // than track 0.
            if (random.nextInt (4) == 0)
                track.tempo (random.nextInt (8) * 120, 300000 + random.nextInt (600000));
        }
        const auto file = folder.getChildFile ("round.mid");
        ASSERT_TRUE (midi.writeTo (file));

        expectPreviewAsJucesReadingGives (file);
    }

    folder.deleteRecursively();
}
namespace
{
    // One three-byte channel event at an absolute tick, written to files byte for byte.
    struct RawEvent
    {
        int tick;
        juce::uint8 status, data1, data2;
    };

    using RawTrack = std::vector<RawEvent>;

    // Builds a sequence with the ticks as time stamps, the form a track has before conversion to
    // seconds.
    juce::MidiMessageSequence sequenceOf (const RawTrack& events)
    {
        juce::MidiMessageSequence sequence;
        for (const auto& e : events)
            sequence.addEvent (juce::MidiMessage (e.status, e.data1, e.data2, (double) e.tick));
        return sequence;
    }

    /** A type 1 file at 96 ticks per quarter, every status byte written out; deltas under 128. */
    juce::MemoryBlock fileOf (const std::vector<RawTrack>& tracks)
    {
        juce::MemoryOutputStream bytes;
        bytes.write ("MThd", 4);
        // Header length 6, format 1, the track count, then 96 ticks per quarter note.
        bytes.writeIntBigEndian (6);
        bytes.writeShortBigEndian (1);
        bytes.writeShortBigEndian ((short) tracks.size());
        bytes.writeShortBigEndian (96);
        for (const auto& events : tracks)
        {
            juce::MemoryOutputStream track;
            // Deltas are taken from the previous event's tick and written as one byte, which is a
            // valid delta only below 128. No running status is used.
            int last = 0;
            for (const auto& e : events)
            {
                for (const int byte : { e.tick - last, (int) e.status, (int) e.data1, (int) e.data2 })
                    track.writeByte ((char) byte);
                last = e.tick;
            }
            // Each track ends with the end-of-track meta event at delta 0.
            for (const int byte : { 0, 0xff, 0x2f, 0 })
                track.writeByte ((char) byte);
            bytes.write ("MTrk", 4);
            // The chunk length is the byte count of the track data, written big-endian before the
            // data itself.
            bytes.writeIntBigEndian ((int) track.getDataSize());
            bytes << track.getMemoryBlock();
        }
        return bytes.getMemoryBlock();
    }

    // Keys whose note number byte is 0x80 or more as a malformed file has them: JUCE's note-off
    // for one drops the top bit, so 0x80 and 0x81 stand beside 0 and 1. Velocity bytes too.
    RawEvent randomRawEvent (juce::Random& random, int tick)
    {
        static constexpr juce::uint8 notes[] = { 0x00, 0x01, 0x80, 0x81 };
        static constexpr juce::uint8 velocities[] = { 0x00, 0x40, 0x80, 0xff };
        // Three in five are note-ons, one is a note-off and one a controller, on channel 1 or 2
        // through the low bit.
        static constexpr juce::uint8 types[] = { 0x90, 0x90, 0x90, 0x80, 0xb0 };
        return { tick, (juce::uint8) (types[random.nextInt (5)] | random.nextInt (2)), notes[random.nextInt (4)], velocities[random.nextInt (4)] };
    }

    RawTrack randomRawTrack (juce::Random& random)
    {
        RawTrack events;
        int tick = 0;
        // Ticks advance by 0 to 2, so deltas stay far under 128 and equal ticks are common.
        for (int i = random.nextInt (40); --i >= 0;)
            events.push_back (randomRawEvent (random, tick += random.nextInt (3)));
        return events;
    }

    void expectMatchedAsJuces (const MatchedNotes& ours, const juce::MidiMessageSequence& juces)
    {
        // Unlike expectSameSequence, this compares times exactly.
        ASSERT_EQ ((int) ours.events.size(), juces.getNumEvents());
        for (int i = 0; i < juces.getNumEvents(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& a = ours.events[(size_t) i];
            const auto& b = juces.getEventPointer (i)->message;
            ASSERT_EQ (a.getRawDataSize(), b.getRawDataSize());
            EXPECT_EQ (std::memcmp (a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()), 0);
            EXPECT_EQ (a.getTimeStamp(), b.getTimeStamp());
            // noteOffOf holds, for each event, the index of its note-off as JUCE's
            // getIndexOfMatchingKeyUp gives it.
            EXPECT_EQ (ours.noteOffOf[(size_t) i], juces.getIndexOfMatchingKeyUp (i));
        }
    }

    /** Every pairing of ours on events in time order against JUCE's updateMatchedPairs: the
        events with the note-offs it inserts, and the note-off of every note-on. */
    void expectEveryPairingAsJuces (const juce::MidiMessageSequence& source)
    {
        // JUCE's pairing on an unlinked copy is the reference for all four of our pairings.
        auto juces = unlinkedCopy (source);
        juces.updateMatchedPairs();

        auto updated = unlinkedCopy (source);
        matchedPairs::update (updated);
        {
            SCOPED_TRACE ("update");
            expectSameSequence (updated, juces);
        }
        {
            SCOPED_TRACE ("sortedCopy");
            expectSameSequence (matchedPairs::sortedCopy (source), juces);
        }

        // The builder is fed one event at a time in sequence order, and the same events are kept
        // for matchNotes.
        matchedPairs::Builder builder;
        std::vector<juce::MidiMessage> events;
        for (const auto* holder : source)
        {
            builder.add (holder->message);
            events.push_back (holder->message);
        }
        {
            SCOPED_TRACE ("Builder");
            // Every event JUCE adds beyond the source is an inserted note-off, so the builder's
            // count must equal the difference.
            EXPECT_EQ (builder.getInsertedNoteOffCount(), juces.getNumEvents() - source.getNumEvents());
            expectSameSequence (builder.take(), juces);
        }

        SCOPED_TRACE ("matchNotes");
        // events is moved into matchNotes and not used afterwards.
        expectMatchedAsJuces (matchNotes (std::move (events)), juces);
    }

    /** Our reader with its pairing, and the preview, against JUCE's reader on the same file. */
    void expectFileReadAsJucesReaderGives (const juce::File& file)
    {
        juce::MidiFile juces, ours;
        juce::FileInputStream in (file);
        ASSERT_TRUE (juces.readFrom (in, true));
        // Both readers read the same file and must give the same tracks with the same events and
        // pairings.
        ASSERT_TRUE (midiFileReader::readFile (file, ours, true));
        ASSERT_EQ (ours.getNumTracks(), juces.getNumTracks());
        for (int t = 0; t < juces.getNumTracks(); ++t)
        {
            SCOPED_TRACE ("track " + std::to_string (t));
            expectSameSequence (*ours.getTrack (t), *juces.getTrack (t));
        }
        SCOPED_TRACE ("preview");
        expectPreviewAsJucesReadingGives (file);
    }

    struct MalformedCase
    {
        const char* name;
        RawTrack events;
    };

    const MalformedCase malformedCases[] = {
        // JUCE ends the 0x80 note at a note-off of key 0 inserted at 20, which the key 0 note
        // struck after it meets first.
        { "key 0 between two of 0x80", { { 0, 0x90, 0x80, 0x40 }, { 10, 0x90, 0x00, 0x40 }, { 20, 0x90, 0x80, 0x40 }, { 30, 0x80, 0x00, 0x00 } } },
        // Struck before the first 0x80 note, it had looked past the insertion before it was made.
        { "key 0 before two of 0x80", { { 0, 0x90, 0x00, 0x40 }, { 1, 0x90, 0x80, 0x40 }, { 2, 0x90, 0x80, 0x40 }, { 3, 0x80, 0x00, 0x00 } } },
        { "key 0 struck again after its inserted end", { { 0, 0x90, 0x80, 0x40 }, { 1, 0x90, 0x00, 0x40 }, { 2, 0x90, 0x80, 0x40 }, { 3, 0x90, 0x00, 0x40 }, { 4, 0x90, 0x80, 0x40 }, { 5, 0x80, 0x00, 0x00 } } },
        { "0xff and 0x7f on channel 16", { { 0, 0x9f, 0xff, 0x01 }, { 1, 0x9f, 0x7f, 0x01 }, { 2, 0x9f, 0xff, 0x01 }, { 3, 0x9f, 0x7f, 0x01 }, { 4, 0x9f, 0xff, 0x01 } } },
        { "other channel is no key 0", { { 0, 0x90, 0x80, 0x40 }, { 0, 0x91, 0x00, 0x40 }, { 1, 0x90, 0x80, 0x40 }, { 2, 0x81, 0x00, 0x00 } } },
        { "note-off of 0x80", { { 0, 0x90, 0x80, 0x40 }, { 1, 0x80, 0x80, 0x00 }, { 2, 0x90, 0x80, 0x40 }, { 3, 0x90, 0x00, 0x40 }, { 4, 0x90, 0x80, 0x40 } } },
        { "velocity 0 of 0x80 ends it", { { 0, 0x90, 0x80, 0x40 }, { 1, 0x90, 0x00, 0x40 }, { 2, 0x90, 0x80, 0x00 }, { 3, 0x90, 0x80, 0x40 }, { 4, 0x90, 0x00, 0x00 } } },
        { "velocity bytes of 0x80 and more", { { 0, 0x90, 0x40, 0x80 }, { 1, 0x90, 0x40, 0xff }, { 2, 0x90, 0x40, 0x00 }, { 3, 0x90, 0x40, 0x80 } } },
        { "controller of the same numbers", { { 0, 0x90, 0x80, 0x40 }, { 1, 0xb0, 0x80, 0x00 }, { 2, 0x90, 0x00, 0x40 }, { 3, 0xb0, 0x00, 0x00 }, { 4, 0x90, 0x80, 0x40 } } },
        { "all at one time", { { 0, 0x90, 0x81, 0x40 }, { 0, 0x90, 0x01, 0x40 }, { 0, 0x90, 0x81, 0x40 }, { 0, 0x90, 0x01, 0x40 }, { 0, 0x90, 0x81, 0x40 }, { 0, 0x80, 0x01, 0x00 } } },
    };
} // namespace

TEST (MatchedPairs, ANoteNumberOver127EndsAsJucesDoes)
{
    // t=0 90 80 40, t=10 90 00 40, t=20 90 80 40, t=30 80 00 00.
    juce::MemoryBlock bytes;
    // The bytes go through a file, so that the reader's own pairing is tested and not only the
    // sequence pairing.
    bytes.loadFromHexString ("4d546864000000060000000100604d54726b00000014009080400a9000400a9080400a80000000ff2f00");
    const ScopedTempFolder temp ("corvanta-pairs");
    const auto file = temp.folder.getChildFile ("malformed.mid");
    ASSERT_TRUE (writeBytes (file, bytes.getData(), bytes.getSize()));

    juce::MidiFile ours;
    ASSERT_TRUE (midiFileReader::readFile (file, ours, true));
    const auto& track = *ours.getTrack (0);
    ASSERT_EQ (track.getNumEvents(), 6);
    // The key 0 note-on at index 1 is ended by the note-off at index 2 rather than by the last
    // event.
    EXPECT_EQ (track.getIndexOfMatchingKeyUp (1), 2);
    EXPECT_TRUE (track.getEventPointer (2)->message.isNoteOff());
    EXPECT_EQ (track.getEventPointer (2)->message.getNoteNumber(), 0);
    // Times are still in ticks because no conversion to seconds is made, so the inserted note-off
    // sits at 20.0.
    EXPECT_EQ (track.getEventTime (2), 20.0);

    expectFileReadAsJucesReaderGives (file);
}

TEST (MatchedPairs, MalformedNotesPairAsJucesDo)
{
    const ScopedTempFolder temp ("corvanta-pairs");
    const auto file = temp.folder.getChildFile ("malformed.mid");

    // Each malformed case is checked twice: as a sequence through every pairing, and written as a
    // one-track file through both readers and the preview.
    for (const auto& c : malformedCases)
    {
        SCOPED_TRACE (c.name);
        expectEveryPairingAsJuces (sequenceOf (c.events));
        const auto bytes = fileOf ({ c.events });
        ASSERT_TRUE (writeBytes (file, bytes.getData(), bytes.getSize()));
        expectFileReadAsJucesReaderGives (file);
    }

    // Random raw tracks follow, drawn from a fixed seed.
    juce::Random random (1984);
    for (int round = 0; round < 2000; ++round)
    {
        SCOPED_TRACE (round);
        const auto events = randomRawTrack (random);
        expectEveryPairingAsJuces (sequenceOf (events));

        // Moved in place out of time order, as a shift or a quantise leaves a sequence.
        auto shuffled = sequenceOf (events);
        // Time stamps become whole ticks from 0 to 5, out of order with the events.
        for (auto* holder : shuffled)
            holder->message.setTimeStamp (random.nextInt (6));
        // update works on the unsorted copy, as JUCE's updateMatchedPairs does. sortedCopy is
        // checked against a fresh copy that JUCE sorts and then pairs.
        auto juces = unlinkedCopy (shuffled), updated = unlinkedCopy (shuffled);
        juces.updateMatchedPairs();
        matchedPairs::update (updated);
        expectSameSequence (updated, juces);
        juces = unlinkedCopy (shuffled);
        juces.sort();
        juces.updateMatchedPairs();
        expectSameSequence (matchedPairs::sortedCopy (shuffled), juces);

        // Every tenth round the track is also written to a file of one to three tracks, with this
        // track first.
        if (round % 10 == 0)
        {
            std::vector<RawTrack> tracks (1 + (size_t) random.nextInt (3));
            tracks[0] = events;
            for (size_t t = 1; t < tracks.size(); ++t)
                tracks[t] = randomRawTrack (random);
            const auto bytes = fileOf (tracks);
            ASSERT_TRUE (writeBytes (file, bytes.getData(), bytes.getSize()));
            expectFileReadAsJucesReaderGives (file);
        }
    }
}
} // namespace corvanta::test
