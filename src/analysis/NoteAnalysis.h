#pragma once

#include "analysis/MIDIFileInfo.h"

#include <iosfwd>

namespace corvanta
{
/** Reads the record's file (fullPath) and fills key, relativeKey, bpm, duration,
    durationBeats, fileSize, instrument, mood, tags, the chord flags and analyzed in place.
    A file that is missing, a directory, unreadable or no MIDI file the reader accepts leaves
    the fields not yet written as they were and still sets analyzed. Queues its diagnostic
    lines for standard error (DiagnosticWriter), each as soon as it is made. */
void analyzeFile (MIDIFileInfo& record);

/** The same, with the diagnostic lines going to log. */
void analyzeFile (MIDIFileInfo& record, std::ostream& log);
} // namespace corvanta
