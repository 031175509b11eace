#pragma once

#include "analysis/CompactMidiFile.h"

namespace corvanta
{
namespace midiFileReader
{
    /** Files larger than this are refused before a byte is read. */
    static constexpr size_t maxFileBytes = 200 * 1024 * 1024;

    /** Files with more events than this are refused. Read compactly a file costs about 20 bytes
        an event; a preview's sequence and the player's copy about 60 each: this bound keeps a
        preview under 600 MB. A valid 10 MB file holds about 2.6 million events. */
    static constexpr int maxEvents = 4000000;

    enum class Outcome
    {
        read,
        notOpened, // missing, no regular file, or unreadable
        notParsed, // JUCE's reader would fail; the tracks before the fault are kept
        tooLarge, // over maxFileBytes
        tooManyEvents // over maxEvents
    };

    /** True for the outcomes of a file refused for its size or its events. */
    bool isRefusal (Outcome outcome) noexcept;

    /** The diagnostic text of a refusal: "more than 209715200 bytes" or "more than 4000000
        events". */
    juce::String refusalText (Outcome outcome);

    /** True when the path opens as a regular file. */
    bool isRegularFile (const juce::File& file);

    /** What one stat of a path (symbolic links followed) says about it. */
    struct PathEntry
    {
        /** The stat succeeded. */
        bool found = false;
        /** Nothing is at the path (ENOENT or ENOTDIR): gone, not merely unreadable. */
        bool absent = false;
        bool directory = false;
        /** The size in bytes the file system reports; 0 when the stat failed. */
        juce::int64 size = 0;
    };

    PathEntry statPath (const juce::File& file);

    /** Reads a whole Standard MIDI File as juce::MidiFile::readFrom does, times left in ticks,
        without note-off matching. The path is opened without blocking and only a descriptor of a
        regular file is read, up to the size it had when opened: a file that grows meanwhile is
        read to that size, one that shrinks to its new end. */
    Outcome readFile (const juce::File& file, CompactMidiFile& result);

    /** The same into a juce::MidiFile, with JUCE's note-off matching or without; true only when
        the file was read. */
    bool readFile (const juce::File& file, juce::MidiFile& result, bool createMatchingNoteOffs = false);
} // namespace midiFileReader
} // namespace corvanta
