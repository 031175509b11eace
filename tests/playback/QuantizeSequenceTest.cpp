/*
 * Tests quantisation of MIDI files. quantizeFile snaps each note-on tick to a grid, moves its
 * note-off by the note's own length and leaves other events where they are. quantizeForPreview
 * also merges the tracks into one sequence in seconds. Files are built with MidiFixture, read back
 * through JUCE's reader, and compared as status, first data byte and time. plainQuantize restates
 * the rules with JUCE's own tools, and expectThePlainRules checks the preview against it, note-off
 * pairing included.
 */
#include "playback/QuantizeSequence.h"
#include "fixtures/MidiFixture.h"

#include <gtest/gtest.h>

#include <map>

using corvanta::QuantizeGrid;
using corvanta::test::MidiFixture;
namespace quantize = corvanta::quantize;

namespace
{
// Callers pass only ids the grid table holds, because the result of find is dereferenced without a
// check.
const QuantizeGrid& grid (int id) { return *QuantizeGrid::find (id); }

// The file as the framework's reader gives it: ticks, note-offs linked.
juce::MidiFile readBack (const MidiFixture& midi)
{
    const auto bytes = midi.toBytes();
    // false makes the stream read the bytes in place, so bytes must stay alive while the stream is
    // read.
    juce::MemoryInputStream stream (bytes, false);
    juce::MidiFile file;
    // EXPECT rather than ASSERT because this function returns a value; a failed read is reported
    // and the file is still returned.
    EXPECT_TRUE (file.readFrom (stream));
    return file;
}

struct Event
{
    int status;
    int note;
    double time;

    bool operator== (const Event& other) const
    {
        // Times are compared within 1e-9 because seconds and fractional ticks such as 480 / 7 are
        // not exact.
        return status == other.status && note == other.note && std::abs (time - other.time) < 1e-9;
    }
};

std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << "{0x" << std::hex << e.status << std::dec << ", " << e.note << ", " << e.time << "}";
}

std::vector<Event> eventsOf (const juce::MidiMessageSequence& sequence)
{
    std::vector<Event> events;
    for (const auto* holder : sequence)
    {
        const auto& m = holder->message;
        // For meta events the first data byte is the meta type, which is why expectations hold
        // entries like 0xff, 0x51 for a tempo.
        events.push_back ({ m.getRawData()[0], m.getRawDataSize() > 1 ? m.getRawData()[1] : -1, m.getTimeStamp() });
    }
    return events;
}

// Channel 1 statuses; channel 2 shows up as 0x91 and 0x81.
constexpr int on1 = 0x90, off1 = 0x80;
} // namespace

TEST (QuantizeFileTest, NotesMoveWithTheirLengthAndOtherEventsStay)
{
    MidiFixture midi;
    midi.track (0)
        .tempo (100, 500000)
        .note (1, 60, 100, 170, 5) // a 5-tick note
        .event (juce::MidiMessage::controllerEvent (1, 64, 127), 170)
        .noteOff (1, 70, 410); // no note-on is linked to it
    // A 1/16 step is 120 ticks. The note-on at 170 snaps to 120, and its off keeps the length of
    // 5, landing at 125. The controller stays at 170. The unlinked note-off at 410 snaps on its
    // own to 360, being 50 away rather than 70.
    const auto result = quantize::quantizeFile (readBack (midi), grid (5)); // 1/16, T = 120

    ASSERT_EQ (result.getNumTracks(), 1);
    EXPECT_EQ (result.getTimeFormat(), 480);
    EXPECT_EQ (eventsOf (*result.getTrack (0)),
               (std::vector<Event> {
                   { 0xff, 0x51, 100 },
                   { on1, 60, 120 },
                   { off1, 60, 125 },
                   { 0xb0, 64, 170 },
                   { off1, 70, 360 },
                   { 0xff, 0x2f, 410 }, // the end of the track is no note
               }));
}

TEST (QuantizeFileTest, OverlappingNotesOfOnePitchKeepAtLeastOneTick)
{
    // The reader ends the first of two notes started together where the second starts: a
    // length of 0, which becomes 1 tick.
    MidiFixture midi;
    // Both note-ons at 300 lie halfway between 240 and 360 and go to 360. The first has a length
    // of 0, raised to 1, so it ends at 361. The second has a length of 100 and ends at 460.
    midi.track (0).noteOn (1, 62, 100, 300).noteOn (1, 62, 90, 300).noteOff (1, 62, 400);
    // Channel 2 note at 250 snaps to 240, checked below as 0x91.
    midi.track (1).note (2, 64, 90, 250, 200);
    const auto result = quantize::quantizeFile (readBack (midi), grid (5));

    ASSERT_EQ (result.getNumTracks(), 2);
    std::vector<double> offTimes;
    for (const auto* holder : *result.getTrack (0))
        if (holder->message.isNoteOff())
            offTimes.push_back (holder->message.getTimeStamp());
    EXPECT_NE (std::find (offTimes.begin(), offTimes.end(), 361.0), offTimes.end());
    EXPECT_NE (std::find (offTimes.begin(), offTimes.end(), 460.0), offTimes.end());

    for (int t = 0; t < 2; ++t)
    {
        for (const auto* holder : *result.getTrack (t))
        {
            if (! holder->message.isNoteOn())
                continue;
            SCOPED_TRACE (t);
            ASSERT_NE (holder->noteOffObject, nullptr);
            EXPECT_GE (holder->noteOffObject->message.getTimeStamp(), holder->message.getTimeStamp());
        }
    }
    EXPECT_EQ (eventsOf (*result.getTrack (1))[0], (Event { 0x91, 64, 240 }));
}

TEST (QuantizeFileTest, SmpteAndZeroTimeFormatsAreReadAs480Ticks)
{
    MidiFixture smpte;
    smpte.setSmpteTimeFormat (25, 40).track (0).note (1, 60, 100, 170, 10);
    auto fromSmpte = readBack (smpte);
    // JUCE stores SMPTE timing as a negative time format.
    ASSERT_LT (fromSmpte.getTimeFormat(), 0);
    auto zero = fromSmpte;
    zero.setTicksPerQuarterNote (0);

    for (const auto* file : { &fromSmpte, &zero })
    {
        SCOPED_TRACE (file->getTimeFormat());
        EXPECT_EQ (quantize::ticksPerQuarter (*file), 480);
        const auto result = quantize::quantizeFile (*file, grid (5));
        EXPECT_EQ (result.getTimeFormat(), 480);
        // The note-on at 170 snaps to 120, and its length of 10 puts the note-off at 130.
        EXPECT_DOUBLE_EQ (result.getTrack (0)->getEventTime (0), 120.0);
        EXPECT_DOUBLE_EQ (result.getTrack (0)->getEventTime (1), 130.0);
    }
}

TEST (QuantizePreviewTest, FractionalTicksReachSecondsAndTheLeadInStays)
{
    // 120 BPM for one beat, then 60 BPM; a 7-tuplet step is 480 / 7 ticks.
    MidiFixture midi;
    // 500000 microseconds per beat is 120 BPM and 1000000 is 60 BPM.
    midi.track (0).tempo (0, 500000).tempo (480, 1000000);
    midi.track (1).note (1, 60, 100, 1540, 100); // 1.5 s + 100 ticks, an eighth of a second
    midi.track (2).note (2, 67, 100, 100, 40);
    // With a 7-tuplet step of about 68.57 ticks, tick 100 snaps to 1 step (31.4 away rather than
    // 37.1), and tick 1540 snaps to 22 steps, about 1508.57.
    const auto preview = quantize::quantizeForPreview (readBack (midi), grid (29));

    const double step = 480.0 / 7.0;
    const auto secondsAt = [] (double ticks)
    { return ticks <= 480.0 ? ticks / 480.0 * 0.5 : 0.5 + (ticks - 480.0) / 480.0; };

    std::vector<Event> notes;
    for (const auto& e : eventsOf (preview.sequence))
        if ((e.status & 0xe0) == 0x80)
            notes.push_back (e);
    EXPECT_EQ (notes, (std::vector<Event> {
                          { 0x91, 67, secondsAt (step) },
                          { 0x81, 67, secondsAt (step + 40) },
                          { on1, 60, secondsAt (22 * step) },
                          { off1, 60, secondsAt (22 * step + 100) },
                      }));
    EXPECT_NEAR (preview.lengthSeconds, preview.sequence.getEndTime(), 1e-12);
    // The reported first note time is taken before snapping: tick 100, about 0.104 s.
    EXPECT_NEAR (preview.unsnappedFirstNoteSeconds, secondsAt (100), 1e-12);

    for (const auto* holder : preview.sequence)
    {
        if (holder->message.isNoteOn())
        {
            EXPECT_NE (holder->noteOffObject, nullptr);
        }
    }
}

// The rules written out plainly with JUCE's own sequences, matching and tick conversion.
juce::MidiMessageSequence plainQuantize (const juce::MidiFile& read, const QuantizeGrid& g)
{
    // A non-positive time format, SMPTE or zero, is quantised at 480 ticks per quarter note.
    const double ppq = read.getTimeFormat() > 0 ? read.getTimeFormat() : 480;
    const corvanta::TickSnapper snapper (g, ppq);
    juce::MidiFile quantized;
    quantized.setTicksPerQuarterNote ((int) ppq);
    for (int t = 0; t < read.getNumTracks(); ++t)
    {
        // Maps each original note-off holder to its new time, filled in when its note-on is met
        // earlier in the same track.
        std::map<const void*, double> noteOffTimes;
        juce::MidiMessageSequence track;
        for (const auto* holder : *read.getTrack (t))
        {
            auto m = holder->message;
            const double x = m.getTimeStamp();
            if (m.isNoteOn())
            {
                m.setTimeStamp (snapper.snap (x));
                if (holder->noteOffObject != nullptr)
                    noteOffTimes[holder->noteOffObject] = m.getTimeStamp() + std::max (1.0, holder->noteOffObject->message.getTimeStamp() - x);
            }
            else if (m.isNoteOff())
            {
                const auto found = noteOffTimes.find (holder);
                // A note-off that no note-on recorded is snapped by itself, and the result is kept
                // at or above 0.
                m.setTimeStamp (std::max (0.0, found != noteOffTimes.end() ? found->second : snapper.snap (x)));
            }
            track.addEvent (m);
        }
        // Note-offs are re-paired after the moves, since the times they were matched by have
        // changed.
        track.updateMatchedPairs();
        quantized.addTrack (track);
    }
    // Tick times become seconds through the tempo events found across all tracks.
    quantized.convertTimestampTicksToSeconds();

    juce::MidiMessageSequence merged;
    for (int t = 0; t < quantized.getNumTracks(); ++t)
        for (const auto* holder : *quantized.getTrack (t))
            merged.addEvent (holder->message);
    // Pairs are rebuilt on the merged sequence, so links refer to its own events.
    merged.updateMatchedPairs();
    return merged;
}

// The preview of the file, read with the reader's matching and without it (the quantiser's
// matching is the reader's own, so both give the same), against the plain rules.
void expectThePlainRules (const MidiFixture& midi, std::initializer_list<int> gridIds)
{
    const auto read = readBack (midi);
    juce::MidiFile unmatched;
    const auto bytes = midi.toBytes();
    juce::MemoryInputStream stream (bytes, false);
    // The second argument turns off the reader's note-off matching, giving the unmatched variant
    // of the same file.
    ASSERT_TRUE (unmatched.readFrom (stream, false));

    for (int id : gridIds)
    {
        SCOPED_TRACE (grid (id).name);
        const auto expected = plainQuantize (read, grid (id));
        const auto expectedEvents = eventsOf (expected);
        for (const auto* file : std::initializer_list<const juce::MidiFile*> { &read, &unmatched })
        {
            const auto preview = quantize::quantizeForPreview (*file, grid (id));
            ASSERT_EQ (eventsOf (preview.sequence), expectedEvents);
            for (int i = 0; i < expected.getNumEvents(); ++i)
            {
                const auto* a = preview.sequence.getEventPointer (i)->noteOffObject;
                const auto* b = expected.getEventPointer (i)->noteOffObject;
                // Pairings are compared by the index of the note-off in each sequence, with -1
                // where a note-on has none.
                ASSERT_EQ (a != nullptr ? preview.sequence.getIndexOf (a) : -1, b != nullptr ? expected.getIndexOf (b) : -1) << i;
            }
        }
    }
}

TEST (QuantizePreviewTest, GivesWhatThePlainRulesGive)
{
    // Overlapping notes of one pitch across and within tracks, unended notes, note-offs of
    // nothing, tempo changes, controllers.
    juce::Random random (5);
    MidiFixture midi;
    midi.track (0).tempo (0, 500000).tempo (1000, 400000).tempo (2500, 650000);
    for (int t = 1; t < 4; ++t)
    {
        for (int i = 0; i < 300; ++i)
        {
            const int tick = random.nextInt (4000);
            // Only pitches 60 to 62 across 4000 ticks, so notes of one pitch often overlap.
            const int note = 60 + random.nextInt (3);
            switch (random.nextInt (4))
            {
                case 0:
                    midi.track (t).noteOn (1 + t % 2, note, 90, tick);
                    break;
                case 1:
                    midi.track (t).noteOff (1 + t % 2, note, tick);
                    break;
                case 2:
                    midi.track (t).event (juce::MidiMessage::controllerEvent (1, note, 3), tick);
                    break;
                default:
                    midi.track (t).note (1 + t % 2, note, 80, tick, random.nextInt (300));
                    break;
            }
        }
    }
    // The grids cover a whole-note grid, 1/16, a swing, a tuplet and a mixed grid.
    expectThePlainRules (midi, { 1, 5, 15, 29, 31 });
}

TEST (QuantizePreviewTest, TempoMapsSpreadOverManyTracksGiveWhatThePlainRulesGive)
{
    // Every track changes the tempo over the same stretch of time, often at a tick another
    // track changes it at too (the later track's tempo holds from there), with time
    // signatures among the changes and notes on a few tracks only; at 480 ticks per quarter
    // note and with SMPTE timing, which quantises at 480.
    for (const bool smpte : { false, true })
    {
        SCOPED_TRACE (smpte ? "SMPTE" : "480 ticks per quarter note");
        juce::Random random (11);
        MidiFixture midi;
        if (smpte)
            midi.setSmpteTimeFormat (25, 40);
        for (int t = 0; t < 40; ++t)
        {
            auto& track = midi.track (t);
            for (int i = 0; i < 60; ++i)
                track.tempo (random.nextInt (80) * 60, 300000 + random.nextInt (400000));
            track.event (juce::MidiMessage::timeSignatureMetaEvent (3, 4), random.nextInt (80) * 60);
            if (t % 7 == 0)
                track.note (1 + t % 16, 40 + t, 100, random.nextInt (4800), 1 + random.nextInt (500));
        }
        expectThePlainRules (midi, { 3, 17, 31 });
    }
}

TEST (QuantizePreviewTest, ThousandsOfTracksOfTempoEventsAloneKeepEveryEvent)
{
    MidiFixture midi;
    constexpr int tracks = 2000;
    for (int t = 0; t < tracks; ++t)
        for (int i = 0; i < 4; ++i)
            midi.track (t).tempo (i * 480 + t % 7, 400000 + t * 50 + i);
    expectThePlainRules (midi, { 3 });

    const auto preview = quantize::quantizeForPreview (readBack (midi), grid (3));
    // Four tempo events plus the end-of-track event, for each of the 2000 tracks.
    EXPECT_EQ (preview.sequence.getNumEvents(), tracks * 5); // and each track's end
    EXPECT_EQ (corvanta::test::countNoteOns (preview.sequence), 0);
    EXPECT_EQ (preview.unsnappedFirstNoteSeconds, 0.0);
    EXPECT_DOUBLE_EQ (preview.lengthSeconds, preview.sequence.getEndTime());
}

TEST (QuantizePreviewTest, FileWithoutEventsGivesAnEmptyPreviewOfNoLength)
{
    juce::MidiFile empty;
    // A time format but no tracks at all.
    empty.setTicksPerQuarterNote (96);
    const auto preview = quantize::quantizeForPreview (empty, grid (1));
    EXPECT_EQ (preview.sequence.getNumEvents(), 0);
    EXPECT_EQ (preview.lengthSeconds, 0.0);
    EXPECT_EQ (preview.unsnappedFirstNoteSeconds, 0.0);
}
