#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace corvanta
{
namespace midiFileReader
{
    /** JUCE's reader takes at most this many bytes of a stream. */
    static constexpr size_t maxFileBytes = 200 * 1024 * 1024;

    /** Files with more events than this are refused. JUCE keeps every event as its own heap
        object, and a preview holds the file, its merged sequence and the player's copy: about
        160 bytes an event, so this bound keeps a preview under 700 MB and an analysis under
        300 MB. A valid 10 MB file holds about 2.6 million events. */
    static constexpr int maxEvents = 4000000;

    /** Reads a whole Standard MIDI File with juce::MidiFile, times left in ticks, with JUCE's
        note-off matching or without. False when JUCE refuses the bytes or the file holds more
        than maxEvents; tooManyEvents, when given, tells the second. */
    bool read (juce::InputStream& source, juce::MidiFile& result, bool createMatchingNoteOffs = false, bool* tooManyEvents = nullptr);

    /** The diagnostic text for a file refused for its events: "more than 4000000 events". */
    juce::String tooManyEventsText();

    /** A stream on the file when it is a regular file that opens; nothing otherwise. */
    std::unique_ptr<juce::FileInputStream> openRegularFile (const juce::File& file);

    /** Opens the file as openRegularFile does and reads it as read does, without note-off
        matching. False when either step fails. */
    bool readFile (const juce::File& file, juce::MidiFile& result, bool* tooManyEvents = nullptr);

    /** The number of events JUCE would read from these bytes, counting stops just past limit. */
    int countEvents (const juce::uint8* data, size_t size, int limit);
} // namespace midiFileReader
} // namespace corvanta
