#pragma once

#include "analysis/AnalysisDiagnosticBudgets.h"
#include "analysis/MIDIFileInfo.h"

#include <atomic>
#include <iosfwd>

namespace corvanta
{
enum class AnalysisResult
{
    /** The record is analysed, whether the file could be read or not. */
    analysed,
    /** Nothing was at the record's path: the record is left as it was, analyzed unset, so a
        later run analyses the file when it is back. */
    fileAbsent,
    /** Stopped on request part way; the record holds part of the results, analyzed unset. */
    stopped
};

/** Reads the record's file (fullPath) and fills key, relativeKey, bpm, duration,
    durationBeats, fileSize, instrument, mood, tags, the chord flags and analyzed in place.
    A file that is a directory, unreadable or no MIDI file the reader accepts leaves the
    fields not yet written as they were and still sets analyzed; only a file that is absent
    leaves analyzed unset. Queues its diagnostic lines for standard error (DiagnosticWriter),
    each as soon as it is made.

    With stop given, the analysis looks at it between its steps and gives up once it is set,
    so a thread running it can be stopped within a fraction of the analysis. */
AnalysisResult analyzeFile (MIDIFileInfo& record, const std::atomic<bool>* stop = nullptr);

/** The same, with the diagnostic lines going to log. */
AnalysisResult analyzeFile (MIDIFileInfo& record, std::ostream& log, const std::atomic<bool>* stop = nullptr);

/** The same, with the lines that repeat per file and per note written to standard error
    within budgets, which this file's analysis adds to; the line of a file not read is
    always written. The budgets may be spent from any thread. */
AnalysisResult analyzeFile (MIDIFileInfo& record, AnalysisDiagnosticBudgets& budgets, const std::atomic<bool>* stop = nullptr);

/** Copies the fields analyzeFile writes, analyzed included, from an analysed copy of a record
    to the record; the others (name, library, favourite) stay the record's own. */
void copyAnalysedFields (const MIDIFileInfo& analysed, MIDIFileInfo& record);
} // namespace corvanta
