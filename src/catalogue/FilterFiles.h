#pragma once

#include "analysis/MIDIFileInfo.h"
#include "catalogue/Library.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta
{
/** The values of the browser's controls that decide which records the list shows. */
struct FilterSettings
{
    /** 0 all files, 1 favourites, 2 recently played, 3 + i the library at position i. */
    int selectedLibraryIndex = 0;
    /** Selected id of the key filter box (1 "All Keys", 2 and up a key item) and its
        shown text, count suffix included. */
    int keyFilterId = 1;
    juce::String keyFilterText;
    /** Same for the tag filter box (1 "All Tags"). */
    int tagFilterId = 1;
    juce::String tagFilterText;
    /** The search box's text as typed (not trimmed, any case). */
    juce::String searchText;
};

/** What the selection restore works from. */
struct SelectionState
{
    /** The selected row of the previous list, -1 for none. */
    int selectedFileIndex = -1;
    /** A full path still waiting to be selected. */
    juce::String pendingSelectedPath;
    /** The player's loaded file; empty when there is no player or nothing is loaded. */
    juce::String playerLoadedPath;
    /** The editor already holds a preview (its fileLoaded flag). */
    bool fileLoaded = false;
    /** The full path of the record that stood in the selected row; empty for none. The
        row that holds it in the new list is selected, wherever the run moved it. */
    juce::String selectedPath;
    /** The previewed file that an earlier run moved the selection off, because it had left
        the list, while nobody chose a row since; empty for none. Used only while it is
        still playerLoadedPath. */
    juce::String displacedPath;
    /** Where the caller's path index has displacedPath in allFiles (its first record), -1
        when no record has it; with unknownPosition the new list is looked through. */
    static constexpr int unknownPosition = -2;
    int displacedPosition = unknownPosition;
};

/** What the editor does after a filter run, besides showing the list. */
enum class FilterFollowUp
{
    none,
    /** Take over the player's sequence, length, tempo and position; read no file. */
    adoptPlayerSequence,
    /** Load (preview without playing) the file of the selected row. */
    loadSelectedFile
};

struct SelectionOutcome
{
    /** The row to select, -1 when the list is empty. */
    int selectedFileIndex = -1;
    /** True when the editor must select selectedFileIndex itself: silently (no preview
        of its own), as the only selected row, and scrolled into view. False: the list's
        selected row number stays. Either way the drag button takes that row's full path. */
    bool selectRowSilently = false;
    juce::String pendingSelectedPath;
    /** SelectionState::displacedPath for the next run. */
    juce::String displacedPath;
    FilterFollowUp followUp = FilterFollowUp::none;
};

struct FilterOutcome
{
    /** Copies of the listed records, in catalogue order. */
    std::vector<MIDIFileInfo> filteredFiles;
    /** The count label's text, e.g. "1 files". */
    juce::String countText;
    SelectionOutcome selection;
};

/** The record tests of one filter run (disabled library, library view, key, tag, search,
    analysis result), with the run's texts cut and lower-cased once. */
class RecordFilter
{
public:
    RecordFilter (const std::vector<Library>& libraries,
                  const std::vector<juce::String>& recentlyPlayed,
                  const FilterSettings& settings);
    ~RecordFilter();

    bool passes (const MIDIFileInfo& record) const;
    /** The RecordTexts a pass reads (see RecordPrefetch.h). */
    unsigned textsRead() const;

private:
    struct Prepared;
    std::unique_ptr<Prepared> prepared;
};

/** Copies every field of a record over another, skipping strings that already share
    their storage (a listed record mostly is its previous copy). */
void assignRecord (MIDIFileInfo& to, const MIDIFileInfo& from);

/** The record's "[FILTER DEBUG] Included: " line, its line break included. */
void appendIncludedLine (std::string& to, const MIDIFileInfo& record);

/** "n files". */
juce::String fileCountText (size_t count);

/** True when the record passes the disabled-library, library view, key, tag, search and
    analysis-result tests. For repeated calls prefer filterFiles, which prepares the
    texts once. */
bool recordPassesFilters (const MIDIFileInfo& record,
                          const std::vector<Library>& libraries,
                          const std::vector<juce::String>& recentlyPlayed,
                          const FilterSettings& settings);

/** Picks the row to select in a freshly filtered list and what the editor does next.
    displacedRow: the first row that holds state.displacedPath when the caller already knows
    it (-1: none); by default the list is looked through. */
constexpr int displacedRowUnknown = -2;
SelectionOutcome restoreSelection (const std::vector<MIDIFileInfo>& filteredFiles,
                                   const SelectionState& state,
                                   int displacedRow = displacedRowUnknown);

/** One filter run: the listed records (each written to standard error as a
    "[FILTER DEBUG] Included: " line), the count text, and the restored selection. */
FilterOutcome filterFiles (const std::vector<MIDIFileInfo>& allFiles,
                           const std::vector<Library>& libraries,
                           const std::vector<juce::String>& recentlyPlayed,
                           const FilterSettings& settings,
                           const SelectionState& selection);
/** The same run, refilling a list the caller keeps (cleared first): its storage is reused
    from run to run, which matters for a large catalogue. The outcome's filteredFiles
    stays empty. */
FilterOutcome filterFiles (const std::vector<MIDIFileInfo>& allFiles,
                           const std::vector<Library>& libraries,
                           const std::vector<juce::String>& recentlyPlayed,
                           const FilterSettings& settings,
                           const SelectionState& selection,
                           std::vector<MIDIFileInfo>& filteredFiles);
} // namespace corvanta
