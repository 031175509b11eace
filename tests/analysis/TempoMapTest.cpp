/*
 * Builds MIDI files with MidiFixture, reads them back through juce::MidiFile, and compares
 * TempoMap::build and toSeconds with JUCE's own convertTimestampTicksToSeconds. Seconds must match
 * JUCE exactly for every event, and when many tempo events share one tick, the last one read must
 * hold. A zero tempo is skipped, and SMPTE timing with no subframes gives no map.
 */
#include "analysis/TempoMap.h"
#include "fixtures/MidiFixture.h"

#include <gtest/gtest.h>

using corvanta::TempoMap;
using corvanta::test::MidiFixture;

namespace
{
// Serialises the fixture and parses it the way a loaded file would be. EXPECT_TRUE is used because
// ASSERT cannot return from a function that returns a value.
juce::MidiFile read (const MidiFixture& midi)
{
    const auto bytes = midi.toBytes();
    juce::MemoryInputStream in (bytes, false);
    juce::MidiFile file;
    EXPECT_TRUE (file.readFrom (in, false));
    return file;
}

TEST (TempoMap, GivesJucesSecondsForEveryEvent)
{
    MidiFixture midi;
    midi.setTicksPerQuarter (96);
    // Two tempos share tick 200, and another track adds one at tick 500. This checks ordering both
    // within one track and across tracks.
    midi.track (0).tempo (0, 500000).tempo (200, 350000).tempo (200, 700000).tempo (1000, 123456);
    midi.track (0).event (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 333);
    midi.track (1).tempo (500, 900000);
    for (int tick = 0; tick < 2000; tick += 37)
        midi.track (2).note (1, 60, 100, tick, 20);

    auto file = read (midi);
    const auto map = TempoMap::build (file);
    ASSERT_TRUE (map.has_value());

    auto converted = file;
    converted.convertTimestampTicksToSeconds();
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (int e = 0; e < file.getTrack (t)->getNumEvents(); ++e)
            EXPECT_EQ (map->toSeconds (file.getTrack (t)->getEventPointer (e)->message.getTimeStamp()),
                       converted.getTrack (t)->getEventPointer (e)->message.getTimeStamp())
                << "track " << t << " event " << e;
}

// Past 16 events a sort that is not stable no longer leaves equal times in their order.
TEST (TempoMap, ManyTempoEventsAtOneTickKeepTheirReadOrder)
{
    MidiFixture midi;
    midi.setTicksPerQuarter (100);
    for (int i = 0; i < 20; ++i)
    {
        midi.track (0).tempo (0, 200000 + i * 1000).tempo (100, 600000 + i * 1000);
        midi.track (1).tempo (0, 300000 + i * 1000);
        if (i % 5 == 0)
            midi.track (0).event (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 0);
    }
    midi.track (2).note (1, 60, 100, 200, 10);

    auto file = read (midi);
    const auto map = TempoMap::build (file);
    ASSERT_TRUE (map.has_value());

    // The last tempo read at a tick holds after it: track 1's last at 0, track 0's last at 100.
    EXPECT_DOUBLE_EQ (map->toSeconds (100), 0.319);
    // With 100 ticks a quarter: track 1's last tempo at tick 0 is 300000 + 19 * 1000 = 319000 µs,
    // so tick 100 is 0.319 s. Track 0's last tempo at tick 100 is 619000 µs, which adds 0.619 s by
    // tick 200.
    EXPECT_DOUBLE_EQ (map->toSeconds (200), 0.319 + 0.619);

    file.convertTimestampTicksToSeconds();
    // The comparison is exact, not approximate.
    EXPECT_EQ (map->toSeconds (200), file.getTrack (2)->getEventTime (0));
}

TEST (TempoMap, ZeroTempoIsLeftOut)
{
    MidiFixture midi;
    midi.setTicksPerQuarter (100);
    // 1000000 µs per quarter at 100 ticks a quarter. With the zero tempo ignored, tick 300 is
    // three quarters, or 3.0 s.
    midi.track (0).tempo (0, 1000000).tempo (100, 0).note (1, 60, 100, 300, 10);
    const auto map = TempoMap::build (read (midi));
    ASSERT_TRUE (map.has_value());
    EXPECT_DOUBLE_EQ (map->toSeconds (300), 3.0);
}

TEST (TempoMap, SmpteWithoutSubframesHasNoTime)
{
    MidiFixture midi;
    // 30 frames a second with 0 subframes per frame, so a tick has no length.
    midi.setSmpteTimeFormat (30, 0);
    midi.track (0).note (1, 60, 100, 0, 10);
    EXPECT_FALSE (TempoMap::build (read (midi)).has_value());
}
} // namespace
