#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace corvanta
{
/** A Standard MIDI File as juce::MidiFile::readFrom reads it (without note-off matching), kept
    as one array of small event records and one buffer of their bytes instead of a heap object
    per event: about 20 bytes an event instead of about 100, and read several times faster.

    Tracks hold their events in the order JUCE's reader leaves them, times in ticks.
    @code
    CompactMidiFile midi;
    if (midi.parse (data, size, limit) == CompactMidiFile::Result::read)
        for (size_t i = midi.trackBegin (0); i < midi.trackEnd (0); ++i)
            use (midi.message (i));
    @endcode
*/
class CompactMidiFile
{
public:
    struct Event
    {
        double time;
        juce::uint32 offset; // into the byte buffer
        juce::uint32 size;
    };

    enum class Result
    {
        read,
        notParsed, // JUCE's reader reports a failure; the tracks before the fault are kept
        tooManyEvents // more than the limit; nothing is kept
    };

    /** JUCE's tests of a note-on (velocity above 0) and a note-off (or note-on of velocity 0),
        on a channel event's raw bytes. */
    static bool isNoteOn (const juce::uint8* raw) noexcept { return (raw[0] & 0xf0) == 0x90 && raw[2] != 0; }
    static bool isNoteOff (const juce::uint8* raw) noexcept
    {
        const auto type = raw[0] & 0xf0;
        return type == 0x80 || (type == 0x90 && raw[2] == 0);
    }

    /** Reads the bytes as JUCE's reader does. */
    Result parse (const juce::uint8* data, size_t size, int maxEvents);

    short getTimeFormat() const noexcept { return timeFormat; }
    int getNumTracks() const noexcept { return (int) trackEnds.size(); }
    size_t trackBegin (int track) const noexcept { return track == 0 ? 0 : trackEnds[(size_t) track - 1]; }
    size_t trackEnd (int track) const noexcept { return trackEnds[(size_t) track]; }

    /** Every event, track after track; events appended after the last track belong to none. */
    std::vector<Event>& getEvents() noexcept { return events; }
    const std::vector<Event>& getEvents() const noexcept { return events; }

    const juce::uint8* data (const Event& event) const noexcept { return bytes.data() + event.offset; }
    juce::MidiMessage message (const Event& event) const { return { data (event), (int) event.size, event.time }; }
    juce::MidiMessage message (size_t index) const { return message (events[index]); }

    /** Adds an event after every track's, at the given time. */
    size_t append (const juce::MidiMessage& message);

    /** The same file as juce::MidiFile, tracks and times as read. */
    juce::MidiFile toMidiFile (bool createMatchingNoteOffs) const;

    void clear();

private:
    void readTrack (const juce::uint8* data, int size, size_t eventLimit);
    void sortTrack (size_t begin);

    short timeFormat = (short) (unsigned short) 0xe728; // what a juce::MidiFile starts with
    std::vector<Event> events;
    std::vector<size_t> trackEnds;
    std::vector<juce::uint8> bytes;
};
} // namespace corvanta
