/*
 * Keeps the filtered list of records in step with the catalogue. The whole filter runs again only
 * when the settings it reads change or the change log says everything changed; otherwise only the
 * changed records are updated, added or removed. Each listed row has its source position in
 * listedPositions, in ascending order. Its text lies in lines, from lineStarts[row] to
 * lineStarts[row + 1]. filteredFiles runs parallel to listedPositions, and every path keeps these
 * three in step.
 */
#include "catalogue/IncrementalFilter.h"

#include "catalogue/FilterTextCuts.h"
#include "catalogue/RecordPrefetch.h"

#include <algorithm>
#include <cstring>

namespace corvanta
{
namespace
{
    // Item ids from 2 upward name a real key or tag; id 1 is the "All" item.
    static constexpr int firstFilterItemId = 2;
    // The view index of the recently played list.
    static constexpr int recentlyPlayedView = 2;

    bool sameLibraries (const std::vector<Library>& a, const std::vector<Library>& b)
    {
        // Lists of different lengths are unequal. Otherwise each pair is compared in order on
        // enabled, name and path.
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const Library& x, const Library& y)
                           { return x.enabled == y.enabled && x.name == y.name && x.path == y.path; });
    }
} // namespace

bool IncrementalFilter::Basis::operator== (const Basis& other) const
{
    return view == other.view && useKey == other.useKey && useTag == other.useTag && keyText == other.keyText
           && tagText == other.tagText && searchText == other.searchText && recentlyPlayed == other.recentlyPlayed
           && sameLibraries (libraries, other.libraries);
}

IncrementalFilter::Basis IncrementalFilter::basisOf (const std::vector<Library>& libraries,
                                                     const std::vector<juce::String>& recentlyPlayed,
                                                     const FilterSettings& settings)
{
    // Only what the filter reads: a box showing "All" passes everything whatever its text
    // (the count in an item's text changes with every analysis), and the recently played
    // list matters only to its own view.
    Basis b;
    b.view = settings.selectedLibraryIndex;
    b.useKey = settings.keyFilterId >= firstFilterItemId;
    b.useTag = settings.tagFilterId >= firstFilterItemId;
    // keyText stays empty while the key box shows "All", so editing its text then forces no full
    // run.
    if (b.useKey)
        b.keyText = applyKeyCut (settings.keyFilterText);
    if (b.useTag)
        b.tagText = applyTagCut (settings.tagFilterText);
    b.searchText = settings.searchText;
    b.libraries = libraries;
    if (b.view == recentlyPlayedView)
        b.recentlyPlayed = recentlyPlayed;
    return b;
}

FilterOutcome IncrementalFilter::run (const std::vector<MIDIFileInfo>& allFiles,
                                      const std::vector<Library>& libraries,
                                      const std::vector<juce::String>& recentlyPlayed,
                                      const FilterSettings& settings,
                                      const SelectionState& selection,
                                      const RecordChangeLog& log,
                                      std::vector<MIDIFileInfo>& filteredFiles)
{
    // Takes the changes since this filter's reader last took them, so each change is handled once.
    const auto changes = log.take (reader, allFiles.size());
    auto newBasis = basisOf (libraries, recentlyPlayed, settings);
    const RecordFilter filter (libraries, recentlyPlayed, settings);

    // A full run also happens when filteredFiles no longer has one row per listed position, since
    // the incremental paths depend on that.
    if (changes.everything || ! hasBasis || ! (newBasis == basis) || filteredFiles.size() != listedPositions.size())
        runFully (allFiles, filter, filteredFiles);
    else if (! changes.positions.empty())
        applyChanges (allFiles, filter, changes.positions, filteredFiles);

    basis = std::move (newBasis);
    hasBasis = true;
    includedLines.addWork();
    // One line for each listed record.
    writeWithinBudget (includedLines, lines, (std::int64_t) listedPositions.size());

    FilterOutcome outcome;
    outcome.countText = fileCountText (filteredFiles.size());
    // The displaced record's row is looked up after filtering, so the selection can follow the
    // record.
    outcome.selection = restoreSelection (filteredFiles, selection, rowOfPosition (selection.displacedPosition));
    return outcome;
}

int IncrementalFilter::rowOfPosition (int position) const
{
    // The unknown marker and negative positions map straight to their own results, without a
    // search.
    if (position == SelectionState::unknownPosition)
        return displacedRowUnknown;
    if (position < 0)
        return -1;

    // The binary search needs listedPositions in ascending order, which every path keeps.
    const auto found = std::lower_bound (listedPositions.begin(), listedPositions.end(), (size_t) position);
    return found != listedPositions.end() && *found == (size_t) position ? (int) (found - listedPositions.begin()) : -1;
}

void IncrementalFilter::runFully (const std::vector<MIDIFileInfo>& allFiles, const RecordFilter& filter, std::vector<MIDIFileInfo>& filteredFiles)
{
    listedPositions.clear();
    // lineStarts always holds one more offset than there are rows, starting at 0.
    lineStarts.assign (1, 0);
    lines.clear();

    // Assigning over the previous copies mostly swaps a string for itself, where clearing
    // first would free and rebuild every one.
    size_t listed = 0;
    const auto texts = filter.textsRead();
    for (size_t i = 0; i < allFiles.size(); ++i)
    {
        // At the start of each block of recordsWarmedAtOnce records, the texts the filter reads
        // are warmed for that block.
        if (i % recordsWarmedAtOnce == 0)
            warmRecordTexts (allFiles, i, i + recordsWarmedAtOnce, texts);
        const auto& record = allFiles[i];
        if (! filter.passes (record))
            continue;

        if (listed < filteredFiles.size())
            assignRecord (filteredFiles[listed], record);
        else
            filteredFiles.push_back (record);
        ++listed;
        listedPositions.push_back (i);
        appendIncludedLine (lines, record);
        lineStarts.push_back (lines.size());
    }
    // Rows left over from a longer previous list are dropped.
    filteredFiles.erase (filteredFiles.begin() + (std::ptrdiff_t) listed, filteredFiles.end());
}

void IncrementalFilter::applyChanges (const std::vector<MIDIFileInfo>& allFiles,
                                      const RecordFilter& filter,
                                      const std::vector<size_t>& positions,
                                      std::vector<MIDIFileInfo>& filteredFiles)
{
    // Records that stay listed are updated where they stand; records that join or leave
    // the list are put in place together afterwards.
    std::vector<std::pair<size_t, bool>> membership;
    for (const auto position : positions)
    {
        const auto& record = allFiles[position];
        const bool passes = filter.passes (record);
        const auto found = std::lower_bound (listedPositions.begin(), listedPositions.end(), position);
        const bool listed = found != listedPositions.end() && *found == position;

        // A record that is listed and still passes keeps its row, and its copy and line are
        // refreshed. A record that was not listed and still does not pass needs nothing.
        if (listed && passes)
        {
            const auto row = (size_t) (found - listedPositions.begin());
            assignRecord (filteredFiles[row], record);
            refreshLine (row, record);
        }
        else if (listed != passes)
        {
            // membership keeps the order of positions, and mergeChanges needs that order to be
            // ascending.
            membership.emplace_back (position, passes);
        }
    }

    if (membership.empty())
        return;

    // A walk only appends: its records join at the end.
    const bool onlyAppended = std::all_of (membership.begin(), membership.end(), [this] (const std::pair<size_t, bool>& change)
                                           { return change.second && (listedPositions.empty() || change.first > listedPositions.back()); });
    // Every change here is a join past the last listed position, so pushing at the end keeps
    // positions ascending.
    if (onlyAppended)
    {
        for (const auto& change : membership)
        {
            filteredFiles.push_back (allFiles[change.first]);
            appendRow (allFiles[change.first], change.first);
        }
        return;
    }

    mergeChanges (allFiles, membership, filteredFiles);
}

void IncrementalFilter::mergeChanges (const std::vector<MIDIFileInfo>& allFiles,
                                      const std::vector<std::pair<size_t, bool>>& membership,
                                      std::vector<MIDIFileInfo>& filteredFiles)
{
    std::vector<MIDIFileInfo> rows;
    std::vector<size_t> positions, starts { 0 };
    std::string text;
    rows.reserve (filteredFiles.size() + membership.size());
    positions.reserve (rows.capacity());
    starts.reserve (rows.capacity() + 1);
    text.reserve (lines.size());

    size_t row = 0;
    // Moves every old row whose position is below the given one, and copies their text in a single
    // append. Each new start is the current text length plus the row's offset within the moved
    // block. For example, old offsets 0, 10 and 25, moving rows 0 and 1 onto 5 bytes of text, give
    // starts 15 and 30.
    const auto keepRowsBefore = [&] (size_t position)
    {
        const auto first = row;
        while (row < listedPositions.size() && listedPositions[row] < position)
        {
            rows.push_back (std::move (filteredFiles[row]));
            positions.push_back (listedPositions[row]);
            starts.push_back (text.size() + lineStarts[row + 1] - lineStarts[first]);
            ++row;
        }
        text.append (lines, lineStarts[first], lineStarts[row] - lineStarts[first]);
    };

    for (const auto& [position, joins] : membership)
    {
        keepRowsBefore (position);
        if (joins)
        {
            rows.push_back (allFiles[position]);
            positions.push_back (position);
            appendIncludedLine (text, allFiles[position]);
            starts.push_back (text.size());
        }
        else
        {
            // The leaving record is the one at row, because keepRowsBefore stopped at the first
            // listed position not below it. Skipping it also drops its text, since the next block
            // starts after it.
            ++row; // the record at this row leaves the list
        }
    }
    // Every position is below allFiles.size(), so this moves all the remaining rows.
    keepRowsBefore (allFiles.size());

    // The old rows have been moved from, and they are swapped out along with the rest of the old
    // state.
    filteredFiles.swap (rows);
    listedPositions.swap (positions);
    lineStarts.swap (starts);
    lines.swap (text);
}

void IncrementalFilter::refreshLine (size_t row, const MIDIFileInfo& record)
{
    scratch.clear();
    appendIncludedLine (scratch, record);
    const auto start = lineStarts[row];
    const auto oldLength = lineStarts[row + 1] - start;
    // A line of the same length is overwritten in place, and every offset stays as it was.
    if (oldLength == scratch.size())
    {
        std::memcpy (lines.data() + start, scratch.data(), scratch.size());
        return;
    }

    lines.replace (start, oldLength, scratch);
    // Later offsets shift by the change in length. The unsigned arithmetic wraps but lands on the
    // right value, so 10 bytes becoming 12 adds 2 to each offset.
    for (auto i = row + 1; i < lineStarts.size(); ++i)
        lineStarts[i] = lineStarts[i] - oldLength + scratch.size();
}

void IncrementalFilter::appendRow (const MIDIFileInfo& record, size_t position)
{
    // Callers append only positions past the last listed one, which keeps the list ascending.
    listedPositions.push_back (position);
    appendIncludedLine (lines, record);
    lineStarts.push_back (lines.size());
}
} // namespace corvanta
