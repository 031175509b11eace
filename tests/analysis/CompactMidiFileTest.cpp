/*
 * Checks that CompactMidiFile reads a byte image exactly as juce::MidiFile::readFrom does: the
 * same success verdict, the same time format, the same track count, and, track by track, each
 * event's time and raw bytes in order. The inputs are small files built byte by byte to hit
 * unusual or broken structure, plus every one-byte corruption of a fixture song. Further tests
 * compare note-off pairing with JUCE's and check that an event limit that is exceeded leaves the
 * reader empty. The helpers header, track, bytesOf and joined build each input.
 */
#include "analysis/CompactMidiFile.h"
#include "fixtures/MidiFixture.h"

#include <gtest/gtest.h>

#include <functional>

using corvanta::CompactMidiFile;
using corvanta::test::MidiFixture;

namespace
{
// Each int appends the one byte at its lowest address, which is its low byte on a little-endian
// machine, so the values given here are meant to fit in 0..255.
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (const auto v : values)
        block.append (&v, 1);
    return block;
}

// Wraps the events in an MTrk chunk whose big-endian length is their byte count. No end-of-track
// event is added, so a case without 0xff 0x2f 0 gives a track that has none.
juce::MemoryBlock track (const juce::MemoryBlock& events)
{
    juce::MemoryOutputStream out;
    out.write ("MTrk", 4);
    out.writeIntBigEndian ((int) events.getSize());
    out << events;
    return out.getMemoryBlock();
}

// An MThd chunk of length 6 followed by file type, track count and time format, each a big-endian
// 16-bit value; the time format is passed through as given, so the SMPTE case reaches the reader
// unchanged.
juce::MemoryBlock header (int fileType, int tracks, int timeFormat)
{
    juce::MemoryOutputStream out;
    out.write ("MThd", 4);
    out.writeIntBigEndian (6);
    out.writeShortBigEndian ((short) fileType);
    out.writeShortBigEndian ((short) tracks);
    out.writeShortBigEndian ((short) timeFormat);
    return out.getMemoryBlock();
}

juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock all;
    for (const auto& part : parts)
        all.append (part.getData(), part.getSize());
    return all;
}

// Three tracks that mix a tempo, a text meta event, a program change, a repeated note-on of one
// pitch, a sysex and a channel 10 note, so the damage test corrupts many kinds of event.
juce::MemoryBlock mixedSong()
{
    MidiFixture midi;
    midi.track (0).tempo (0, 500000).note (1, 60, 100, 0, 480).event (juce::MidiMessage::textMetaEvent (1, "a long text event"), 10);
    midi.track (1).program (2, 5, 0).note (2, 64, 90, 5, 5).noteOn (2, 64, 80, 7).noteOff (2, 64, 20);
    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
    midi.track (2).event (juce::MidiMessage (sysex, (int) sizeof (sysex)), 3).note (10, 36, 127, 3, 1);
    return midi.toBytes();
}

struct Case
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
};

// Each case builds its bytes only when run; its name becomes the scoped trace.
const Case cases[] = {
    { "mixed song", mixedSong },
    { "running status, and a note-on written before a note-off of its time",
      []
      {
          // Delta 0 note-on C4, then running status note-on E4, delta 10 note-on G4 and, at the
          // same time, a note-off of C4 that JUCE's sort moves in front of it.
          return joined ({ header (1, 1, 96), track (bytesOf ({ 0, 0x90, 60, 100, 0, 64, 90, 10, 67, 80, 0, 0x80, 60, 0, 0, 0x90, 64, 0, 0, 0xff, 0x2f, 0 })) });
      } },
    { "out of order only by the sort's rule", []
      { return joined ({ header (0, 1, 480), track (bytesOf ({ 0, 0x90, 60, 100, 0, 0xb0, 7, 90, 0, 0x90, 60, 0, 0, 0x80, 61, 0 })) }); } },
    { "SMPTE time format", []
      { return joined ({ header (1, 1, 0xe728), track (bytesOf ({ 0, 0x90, 60, 100, 40, 0x80, 60, 0 })) }); } },
    { "RIFF wrapper", []
      {
          // Standard MIDI bytes placed behind a RIFF prefix whose size is written as zero; the
          // check is only that both readers agree.
          juce::MemoryOutputStream out;
          out.write ("RIFF", 4);
          out.writeInt (0);
          out.write ("RMIDdata", 8);
          out << joined ({ header (1, 1, 480), track (bytesOf ({ 0, 0x90, 60, 100 })) });
          return out.getMemoryBlock();
      } },
    { "a chunk that is no track", []
      {
          // The header counts two tracks, but only one of the chunks is an MTrk; the other has an
          // unknown id and a two-byte body.
          juce::MemoryOutputStream other;
          other.write ("XFIH", 4);
          other.writeIntBigEndian (2);
          other.writeShort (0);
          return joined ({ header (1, 2, 480), other.getMemoryBlock(), track (bytesOf ({ 0, 0xc0, 5 })) });
      } },
    { "a second track cut short", []
      {
          // Dropping the last three bytes makes the second track's stated length run past the end
          // of the data.
          auto second = track (bytesOf ({ 0, 0x90, 62, 100, 0, 0x80, 62, 0 }));
          second.setSize (second.getSize() - 3);
          return joined ({ header (1, 2, 480), track (bytesOf ({ 0, 0x90, 60, 100 })), second });
      } },
    { "bytes after the last track", []
      { return joined ({ header (1, 1, 480), track (bytesOf ({ 0, 0x90, 60, 100 })), bytesOf ({ 0, 0 }) }); } },
    { "data bytes with no status", []
      { return joined ({ header (1, 1, 480), track (bytesOf ({ 0, 60, 100, 0, 0x90, 60, 100 })) }); } },
    { "a message cut by the chunk's end", []
      { return joined ({ header (1, 1, 480), track (bytesOf ({ 0, 0x90, 60, 100, 0, 0x90, 62 })) }); } },
    { "type 0 with two tracks", []
      { return joined ({ header (0, 2, 480), track (bytesOf ({ 0, 0x90, 60, 100 })), track (bytesOf ({ 0, 0x90, 61, 100 })) }); } },
    { "file type 3", []
      { return joined ({ header (3, 1, 480), track (bytesOf ({ 0, 0x90, 60, 100 })) }); } },
    { "header only", []
      { return header (1, 0, 480); } },
    { "nothing", []
      { return juce::MemoryBlock(); } },
};

// What the compact reader holds must be what JUCE's own reader holds: the verdict, the time
// format, and every track's events with their bytes and times, in order.
void expectAsJuceReads (const juce::MemoryBlock& bytes)
{
    juce::MidiFile juceFile;
    juce::MemoryInputStream in (bytes, false);
    const bool juceRead = juceFile.readFrom (in, false);

    CompactMidiFile compact;
    // A limit of 1 << 20 events is far above any case here, so the limit never decides the result.
    const auto result = compact.parse (static_cast<const juce::uint8*> (bytes.getData()), bytes.getSize(), 1 << 20);
    // Compared even when both readers fail, since the time format and tracks kept after a failure
    // must match too.
    EXPECT_EQ (result == CompactMidiFile::Result::read, juceRead);
    EXPECT_EQ (compact.getTimeFormat(), juceFile.getTimeFormat());

    // Unpaired, as readFrom was called with false above.
    const auto asRead = compact.toMidiFile (false);
    // A track count mismatch ends the check here, so getTrack is never called past either file's
    // end.
    ASSERT_EQ (asRead.getNumTracks(), juceFile.getNumTracks());
    for (int t = 0; t < juceFile.getNumTracks(); ++t)
    {
        const auto& expected = *juceFile.getTrack (t);
        const auto& actual = *asRead.getTrack (t);
        ASSERT_EQ (actual.getNumEvents(), expected.getNumEvents()) << "track " << t;
        for (int e = 0; e < expected.getNumEvents(); ++e)
        {
            const auto& a = actual.getEventPointer (e)->message;
            const auto& b = expected.getEventPointer (e)->message;
            EXPECT_EQ (a.getTimeStamp(), b.getTimeStamp()) << "track " << t << " event " << e;
            // Sizes must match before memcmp, so it reads only within both messages.
            ASSERT_EQ (a.getRawDataSize(), b.getRawDataSize()) << "track " << t << " event " << e;
            EXPECT_EQ (std::memcmp (a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()), 0) << "track " << t << " event " << e;
        }
    }
}

TEST (CompactMidiFile, ReadsWhatJucesReaderReads)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectAsJuceReads (c.bytes());
    }
}

TEST (CompactMidiFile, DamagedFilesReadAsJuceReadsThem)
{
    // Each byte of a varied song set to values that break lengths, statuses and headers.
    const auto song = mixedSong();
    // For each byte position, five values are tried, each on a fresh copy.
    for (size_t i = 0; i < song.getSize(); ++i)
    {
        for (const int value : { 0x00, 0x7f, 0x80, 0xf0, 0xff })
        {
            SCOPED_TRACE ("byte " + std::to_string (i) + " := " + std::to_string (value));
            auto damaged = song;
            // damaged is a copy made in this iteration, so each run changes exactly one byte of
            // the song.
            static_cast<juce::uint8*> (damaged.getData())[i] = (juce::uint8) value;
            expectAsJuceReads (damaged);
        }
    }
}

TEST (CompactMidiFile, MatchedNoteOffsAreJuces)
{
    const auto bytes = mixedSong();
    juce::MidiFile juceFile;
    juce::MemoryInputStream in (bytes, false);
    // true makes JUCE pair note-ons with note-offs; toMidiFile (true) must pair every event the
    // same way.
    ASSERT_TRUE (juceFile.readFrom (in, true));

    CompactMidiFile compact;
    ASSERT_EQ (compact.parse (static_cast<const juce::uint8*> (bytes.getData()), bytes.getSize(), 1000), CompactMidiFile::Result::read);
    const auto paired = compact.toMidiFile (true);
    for (int t = 0; t < juceFile.getNumTracks(); ++t)
        for (int e = 0; e < juceFile.getTrack (t)->getNumEvents(); ++e)
            EXPECT_EQ (paired.getTrack (t)->getIndexOfMatchingKeyUp (e), juceFile.getTrack (t)->getIndexOfMatchingKeyUp (e)) << "track " << t << " event " << e;
}

TEST (CompactMidiFile, MoreEventsThanTheLimitKeepNothing)
{
    const auto bytes = mixedSong();
    CompactMidiFile compact;
    // Three events are fewer than the first track alone holds, so parsing must stop with
    // tooManyEvents and keep no partial tracks or events.
    EXPECT_EQ (compact.parse (static_cast<const juce::uint8*> (bytes.getData()), bytes.getSize(), 3), CompactMidiFile::Result::tooManyEvents);
    EXPECT_EQ (compact.getNumTracks(), 0);
    EXPECT_TRUE (compact.getEvents().empty());
}
} // namespace
