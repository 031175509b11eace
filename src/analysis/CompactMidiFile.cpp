/*
 * Reads a Standard MIDI File into one event array and one byte buffer. readHeader checks the
 * header chunk through a ByteCursor. parse then walks each track chunk: readTrack appends that
 * chunk's events one at a time through append, and sortTrack puts them in JUCE's order before the
 * track's end index goes into trackEnds. toMidiFile rebuilds a juce::MidiFile from these arrays,
 * track by track. parse clears every field first, so one object can be reused.
 */
#include "analysis/CompactMidiFile.h"

#include "analysis/MatchedPairs.h"

#include <algorithm>
#include <optional>

namespace corvanta
{
namespace
{
    // Reads big-endian numbers from a byte range; a read that lacks the bytes returns nothing and
    // leaves the position where it was.
    class ByteCursor
    {
    public:
        ByteCursor (const juce::uint8* d, size_t n)
            : data (d), remaining (n) {}

        std::optional<juce::uint32> readInt()
        {
            if (remaining < 4)
                return {};
            const auto value = juce::ByteOrder::bigEndianInt (data);
            skip (4);
            return value;
        }

        std::optional<juce::uint16> readShort()
        {
            if (remaining < 2)
                return {};
            const auto value = juce::ByteOrder::bigEndianShort (data);
            skip (2);
            return value;
        }

        // Checks nothing itself: callers skip only what a read or a length test has shown to be
        // there.
        void skip (size_t n) noexcept
        {
            data += n;
            remaining -= n;
        }

        const juce::uint8* data;
        size_t remaining;
    };

    struct Header
    {
        short timeFormat;
        short numTracks;
    };

    // JUCE's header checks, in its order.
    std::optional<Header> readHeader (ByteCursor& cursor)
    {
        auto chunkType = cursor.readInt();
        if (! chunkType)
            return {};

        if (*chunkType != juce::ByteOrder::bigEndianInt ("MThd"))
        {
            if (*chunkType != juce::ByteOrder::bigEndianInt ("RIFF"))
                return {};

            // A RIFF wrapper is accepted when one of the next eight 4-byte words is "MThd"; for
            // RIFF, size, "RMID", "data", size, "MThd", it is found on the fifth read.
            bool found = false;
            for (int i = 0; i < 8 && ! found; ++i)
            {
                chunkType = cursor.readInt();
                if (! chunkType)
                    return {};
                found = *chunkType == juce::ByteOrder::bigEndianInt ("MThd");
            }

            if (! found)
                return {};
        }

        const auto headerLength = cursor.readInt();
        // A header length larger than the bytes that remain refuses the file.
        if (! headerLength || *headerLength > cursor.remaining)
            return {};

        const auto fileType = cursor.readShort();
        if (! fileType || *fileType > 2)
            return {};

        const auto numTracks = cursor.readShort();
        // Format 0 must declare exactly one track; formats 1 and 2 take any count.
        if (! numTracks || (*fileType == 0 && *numTracks != 1))
            return {};

        const auto timeFormat = cursor.readShort();
        if (! timeFormat)
            return {};

        return Header { (short) *timeFormat, (short) *numTracks };
    }
} // namespace

CompactMidiFile::Result CompactMidiFile::parse (const juce::uint8* data, size_t size, int maxEvents)
{
    clear();
    ByteCursor cursor (data, size);

    const auto header = readHeader (cursor);
    if (! header)
        return Result::notParsed;

    timeFormat = header->timeFormat;

    // Every event takes at least two bytes, and its copy no more than the file's.
    events.reserve (std::min (cursor.remaining / 2, (size_t) maxEvents + 1));
    bytes.reserve (cursor.remaining);

    for (int track = 0; track < header->numTracks; ++track)
    {
        const auto type = cursor.readInt();
        const auto length = cursor.readInt();
        // A short chunk header or a length past the end stops here, and the tracks already read
        // stay, as Result::notParsed says.
        if (! type || ! length || cursor.remaining < *length)
            return Result::notParsed;

        // Chunks of any other type are skipped by their length and add no track.
        if (*type == juce::ByteOrder::bigEndianInt ("MTrk"))
        {
            const auto begin = events.size();
            // The limit is one above maxEvents, so reading stops at the first event too many; with
            // maxEvents 1000 the count can reach 1001, which the test below refuses.
            readTrack (cursor.data, (int) *length, (size_t) maxEvents + 1);
            if (events.size() > (size_t) maxEvents)
            {
                clear();
                return Result::tooManyEvents;
            }
            // Only this track's events are sorted; begin is where it starts in the shared array,
            // so earlier tracks are not moved.
            sortTrack (begin);
            trackEnds.push_back (events.size());
        }

        cursor.skip (*length);
    }

    // Bytes left over after the tracks the header counts make the result notParsed, even when
    // every track was read.
    return cursor.remaining == 0 ? Result::read : Result::notParsed;
}

void CompactMidiFile::readTrack (const juce::uint8* data, int size, size_t eventLimit)
{
    // JUCE's track reader, event by event, with one message parsed on the stack at a time;
    // it stops at the limit, so that a refused file never holds more than that.
    double time = 0.0;
    juce::uint8 lastStatusByte = 0;

    // The loop ends at the end of the chunk, at a bad delta or message, or once the event count of
    // all tracks so far reaches eventLimit.
    while (size > 0 && events.size() < eventLimit)
    {
        const auto delay = juce::MidiMessage::readVariableLengthValue (data, size);
        if (! delay.isValid())
            break;

        data += delay.bytesUsed;
        size -= delay.bytesUsed;
        // Deltas add up to absolute ticks from the track's start.
        time += delay.value;
        if (size <= 0)
            break;

        int messageSize = 0;
        // lastStatusByte lets the constructor read a running-status message that leaves out its
        // status byte.
        const juce::MidiMessage message (data, size, messageSize, lastStatusByte, time);
        if (messageSize <= 0)
            break;

        data += messageSize;
        size -= messageSize;
        append (message);

        const auto firstByte = *message.getRawData();
        // Only channel messages set running status; meta and system events, 0xF0 and up, leave it
        // unchanged.
        if ((firstByte & 0xf0) != 0xf0)
            lastStatusByte = firstByte;
    }
}

void CompactMidiFile::sortTrack (size_t begin)
{
    // JUCE's reader sorts every track stably by time, a note-off before a note-on of the same
    // time. That order is no strict weak ordering, so the same std::stable_sort must make it;
    // a track it would leave as it is (the usual case) is found in one pass and kept.
    const auto before = [this] (const Event& a, const Event& b)
    {
        if (a.time < b.time)
            return true;
        if (b.time < a.time)
            return false;
        return CompactMidiFile::isNoteOff (data (a)) && CompactMidiFile::isNoteOn (data (b));
    };

    const auto first = events.begin() + (std::ptrdiff_t) begin;
    bool inOrder = true;
    bool noteOnAtThisTime = false;
    // The pass fails on a time that goes back, or on a note-off after a note-on of the same time:
    // at time 0, a note-on then a note-off needs the sort, while a note-off then a note-on does
    // not.
    for (auto e = first; e != events.end() && inOrder; ++e)
    {
        if (e != first && e->time != (e - 1)->time)
        {
            inOrder = (e - 1)->time < e->time;
            noteOnAtThisTime = false;
        }
        const auto* raw = data (*e);
        inOrder = inOrder && ! (noteOnAtThisTime && isNoteOff (raw));
        noteOnAtThisTime = noteOnAtThisTime || isNoteOn (raw);
    }

    if (! inOrder)
        std::stable_sort (first, events.end(), before);
}

size_t CompactMidiFile::append (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const auto size = (size_t) message.getRawDataSize();
    // Offset and size are kept as 32-bit values, and the index returned is the new event's place
    // in events.
    events.push_back ({ message.getTimeStamp(), (juce::uint32) bytes.size(), (juce::uint32) size });
    bytes.insert (bytes.end(), raw, raw + size);
    return events.size() - 1;
}

juce::MidiFile CompactMidiFile::toMidiFile (bool createMatchingNoteOffs) const
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (timeFormat);

    for (int t = 0; t < getNumTracks(); ++t)
    {
        // The events are in time order, so each one is appended without a search.
        juce::MidiMessageSequence track;
        for (auto i = trackBegin (t); i < trackEnd (t); ++i)
            track.addEvent (message (i));
        // Note-offs are matched per track, once all of that track's events are in.
        if (createMatchingNoteOffs)
            matchedPairs::update (track);
        file.addTrack (track);
    }

    return file;
}

// Assigning a default object resets every field, timeFormat to its starting value included.
void CompactMidiFile::clear()
{
    *this = {};
}
} // namespace corvanta
