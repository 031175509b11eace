#pragma once

#include "analysis/DiagnosticBudget.h"
#include "catalogue/FilterFiles.h"
#include "catalogue/RecordChangeLog.h"

#include <string>
#include <vector>

namespace corvanta
{
/** filterFiles kept up to date rather than redone: between runs with the same filter it
    tests again only the records the change log names, and keeps the diagnostic lines of
    the listed records as ready bytes. Every run gives exactly what filterFiles gives for
    the same catalogue: the list, the count, the selection and, while its budget holds
    them, every "[FILTER DEBUG] " line, in order. A run whose lines the budget does not
    hold writes none of them; they are counted in the next "[DIAGNOSTICS] " line instead. */
class IncrementalFilter
{
public:
    /** A first megabyte of "[FILTER DEBUG] " lines, and 128 bytes more for every run: a
        filter run follows nearly every file analysed, and each lists the whole catalogue. */
    static constexpr DiagnosticBudget includedLinesBudget { 1024 * 1024, 128 };

    explicit IncrementalFilter (DiagnosticBudget budget = includedLinesBudget) noexcept
        : includedLines (budget) {}

    /** One filter run over allFiles. filteredFiles must be the list this object's previous
        run filled (a list changed in between in length starts the run over); the
        outcome's filteredFiles stays empty. */
    FilterOutcome run (const std::vector<MIDIFileInfo>& allFiles,
                       const std::vector<Library>& libraries,
                       const std::vector<juce::String>& recentlyPlayed,
                       const FilterSettings& settings,
                       const SelectionState& selection,
                       const RecordChangeLog& log,
                       std::vector<MIDIFileInfo>& filteredFiles);

private:
    /** What decides which records pass, besides the records themselves. */
    struct Basis
    {
        int view = 0;
        bool useKey = false, useTag = false;
        juce::String keyText, tagText, searchText;
        std::vector<Library> libraries;
        std::vector<juce::String> recentlyPlayed;

        bool operator== (const Basis& other) const;
    };

    static Basis basisOf (const std::vector<Library>& libraries,
                          const std::vector<juce::String>& recentlyPlayed,
                          const FilterSettings& settings);

    void runFully (const std::vector<MIDIFileInfo>& allFiles, const RecordFilter& filter, std::vector<MIDIFileInfo>& filteredFiles);
    void applyChanges (const std::vector<MIDIFileInfo>& allFiles,
                       const RecordFilter& filter,
                       const std::vector<size_t>& positions,
                       std::vector<MIDIFileInfo>& filteredFiles);
    void mergeChanges (const std::vector<MIDIFileInfo>& allFiles,
                       const std::vector<std::pair<size_t, bool>>& membership,
                       std::vector<MIDIFileInfo>& filteredFiles);
    void refreshLine (size_t row, const MIDIFileInfo& record);
    /** The listed row of the record at this position of allFiles, -1 when it is not
        listed; unknownPosition gives displacedRowUnknown. */
    int rowOfPosition (int position) const;
    void appendRow (const MIDIFileInfo& record, size_t position);

    DiagnosticBudget includedLines;
    RecordChangeLog::Reader reader;
    Basis basis;
    bool hasBasis = false;

    /** Per listed row: its record's position in allFiles, and where its line starts in
        lines (one more entry: the end). */
    std::vector<size_t> listedPositions;
    std::vector<size_t> lineStarts { 0 };
    std::string lines;
    std::string scratch;
};
} // namespace corvanta
