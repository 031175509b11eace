#include "analysis/MidiFileReader.h"

#include <optional>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    #include <sys/stat.h>
#endif

namespace corvanta
{
namespace
{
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

        void skip (size_t n) noexcept
        {
            data += n;
            remaining -= n;
        }

        const juce::uint8* data;
        size_t remaining;
    };

    // Walks an MTrk chunk the way JUCE's track reader does, without keeping the events.
    int countTrackEvents (const juce::uint8* data, int size, int limit)
    {
        int count = 0;
        juce::uint8 lastStatusByte = 0;

        while (size > 0 && count <= limit)
        {
            const auto delay = juce::MidiMessage::readVariableLengthValue (data, size);
            if (! delay.isValid())
                break;

            data += delay.bytesUsed;
            size -= delay.bytesUsed;
            if (size <= 0)
                break;

            int messageSize = 0;
            const juce::MidiMessage message (data, size, messageSize, lastStatusByte, 0.0);
            if (messageSize <= 0)
                break;

            data += messageSize;
            size -= messageSize;
            ++count;

            const auto firstByte = *message.getRawData();
            if ((firstByte & 0xf0) != 0xf0)
                lastStatusByte = firstByte;
        }

        return count;
    }
} // namespace

int midiFileReader::countEvents (const juce::uint8* data, size_t size, int limit)
{
    // Follows JUCE's header and chunk walk; where JUCE would give up, counting just stops and
    // JUCE's own reader gives the verdict.
    ByteCursor cursor (data, size);

    auto chunkType = cursor.readInt();
    if (! chunkType)
        return 0;

    if (*chunkType != juce::ByteOrder::bigEndianInt ("MThd"))
    {
        if (*chunkType != juce::ByteOrder::bigEndianInt ("RIFF"))
            return 0;

        bool found = false;
        for (int i = 0; i < 8 && ! found; ++i)
        {
            chunkType = cursor.readInt();
            if (! chunkType)
                return 0;
            found = *chunkType == juce::ByteOrder::bigEndianInt ("MThd");
        }

        if (! found)
            return 0;
    }

    const auto headerLength = cursor.readInt();
    const auto fileType = cursor.readShort();
    const auto numTracks = cursor.readShort();
    const auto timeFormat = cursor.readShort();
    if (! headerLength || ! fileType || ! numTracks || ! timeFormat)
        return 0;

    int count = 0;
    const int tracks = (short) *numTracks; // JUCE reads the count as signed

    for (int track = 0; track < tracks && count <= limit; ++track)
    {
        const auto type = cursor.readInt();
        const auto length = cursor.readInt();
        if (! type || ! length || cursor.remaining < *length)
            break;

        if (*type == juce::ByteOrder::bigEndianInt ("MTrk"))
            count += countTrackEvents (cursor.data, (int) *length, limit - count);

        cursor.skip (*length);
    }

    return count;
}

bool midiFileReader::read (juce::InputStream& source, juce::MidiFile& result, bool createMatchingNoteOffs, bool* tooManyEvents)
{
    result.clear();
    if (tooManyEvents != nullptr)
        *tooManyEvents = false;

    juce::MemoryBlock bytes;
    source.readIntoMemoryBlock (bytes, (ssize_t) maxFileBytes);

    if (countEvents (static_cast<const juce::uint8*> (bytes.getData()), bytes.getSize(), maxEvents) > maxEvents)
    {
        if (tooManyEvents != nullptr)
            *tooManyEvents = true;
        return false;
    }

    juce::MemoryInputStream stream (bytes, false);
    return result.readFrom (stream, createMatchingNoteOffs);
}

std::unique_ptr<juce::FileInputStream> midiFileReader::openRegularFile (const juce::File& file)
{
    // A FIFO or device would block the read or never end; only regular files are opened.
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return nullptr;
#else
    if (! file.existsAsFile())
        return nullptr;
#endif

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return nullptr;
    return stream;
}

bool midiFileReader::readFile (const juce::File& file, juce::MidiFile& result, bool* tooManyEvents)
{
    if (tooManyEvents != nullptr)
        *tooManyEvents = false;
    const auto stream = openRegularFile (file);
    return stream != nullptr && read (*stream, result, false, tooManyEvents);
}

juce::String midiFileReader::tooManyEventsText()
{
    return "more than " + juce::String (maxEvents) + " events";
}
} // namespace corvanta
