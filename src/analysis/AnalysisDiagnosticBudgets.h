#pragma once

#include "analysis/DiagnosticBudget.h"

namespace corvanta
{
/** What the note analysis may write to standard error of its lines that repeat per file and
    per note, each kind growing with every file analysed. A 40-file library stays inside the
    allowances; at 6,000 files the three together stay under 9 MB. The line saying a file
    was not read has no budget: a fault is always told. */
struct AnalysisDiagnosticBudgets
{
    /** "[ANALYSIS DEBUG] File: ... noteEvents.size()=" */
    DiagnosticBudget fileLines { 64 * 1024, 128 };
    /** "  timestamp=... noteNumber=...", one a note: a file's are one run. */
    DiagnosticBudget noteDetails { 4 * 1024 * 1024, 384 };
    /** The three "[CHORD DEBUG] " lines and the "[ChordDetect] " line of a file, one run. */
    DiagnosticBudget chordLines { 64 * 1024, 512 };

    void fileAnalysed() noexcept
    {
        fileLines.addWork();
        noteDetails.addWork();
        chordLines.addWork();
    }
};
} // namespace corvanta
