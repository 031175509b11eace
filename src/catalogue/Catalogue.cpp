/*
 * Keeps the catalogue's records in allFiles and the bookkeeping that lets the rest of the
 * catalogue reach them quickly. The path index maps each full path to its first record and is
 * rebuilt lazily after recordsMoved marks it stale. The change log tells the incremental filter
 * and the menu censuses which records to look at again. Per-library progress is counted lazily
 * into a cache that appended and analysed records then adjust. The analysis queue names records by
 * path and library name, and its per-name counts are kept in step by every function that adds,
 * takes, clears or purges entries.
 */
#include "catalogue/Catalogue.h"

#include "analysis/NoteAnalysis.h"
#include "catalogue/LibraryMembership.h"
#include "catalogue/LibraryWalkWorker.h"
#include "catalogue/SortFiles.h"

#include <algorithm>

namespace corvanta
{
// The default analyzer runs analyzeFile within this catalogue's log budgets and passes the
// worker's stop flag through, so an abandoned background analysis can end early.
Catalogue::Catalogue (CatalogueHost& hostToUse)
    : analyzer ([this] (MIDIFileInfo& record, const std::atomic<bool>& stop)
                { return analyzeFile (record, analysisLogBudgets, &stop); })
    , host (hostToUse)
{
}

Catalogue::~Catalogue() = default;

//==============================================================================
void Catalogue::sortFiles (int sortId, bool ascending)
{
    // Sorting moves records, so stored positions go stale and every record counts as changed for
    // the filter and menus.
    corvanta::sortFiles (allFiles, sortId, ascending);
    recordsMoved();
}

FilterOutcome Catalogue::filterFiles (const FilterSettings& settings, bool fileLoaded)
{
    // A copy, so the catalogue's own library index overrides the caller's without changing the
    // caller's settings.
    auto ownSettings = settings;
    ownSettings.selectedLibraryIndex = selectedLibraryIndex;

    SelectionState selection;
    selection.selectedFileIndex = selectedFileIndex;
    selection.pendingSelectedPath = pendingSelectedPath;
    selection.playerLoadedPath = host.getLoadedFilePath();
    selection.fileLoaded = fileLoaded;
    // A selection index of -1 or one beyond the current list leaves selectedPath empty.
    if (juce::isPositiveAndBelow (selectedFileIndex, (int) filteredFiles.size()))
        selection.selectedPath = filteredFiles[(size_t) selectedFileIndex].fullPath;

    // Found through the path index, so a previewed file that stays out of the list costs
    // no look through it on every run; paths held twice leave it to the list's text.
    if (displacedPreviewPath.isNotEmpty() && displacedPreviewPath == selection.playerLoadedPath)
    {
        selection.displacedPath = displacedPreviewPath;
        // Looked up first: building the index is what finds paths held twice.
        const auto position = findRecord (displacedPreviewPath);
        // With duplicated paths the first position may not be the previewed record, so no position
        // is given.
        if (! hasDuplicatePaths)
            selection.displacedPosition = position;
    }

    auto outcome = filter.run (allFiles, libraries, recentlyPlayed, ownSettings, selection, changeLog, filteredFiles);
    // The run's selection is written back so the next run starts from it.
    selectedFileIndex = outcome.selection.selectedFileIndex;
    pendingSelectedPath = outcome.selection.pendingSelectedPath;
    displacedPreviewPath = outcome.selection.displacedPath;
    return outcome;
}

FilterMenu Catalogue::buildKeyFilterMenu (const juce::String& shownText)
{
    keyMenuCensus.update (allFiles, &changeLog);
    auto menu = keyMenuCensus.menu (shownText, pendingKeyFilter);
    // A stored filter from the UI state is applied once; clearing it keeps later rebuilds from
    // forcing it again.
    if (menu.pendingConsumed)
        pendingKeyFilter = {};
    return menu;
}

FilterMenu Catalogue::buildTagFilterMenu (const juce::String& shownText)
{
    tagMenuCensus.update (allFiles, &changeLog);
    auto menu = tagMenuCensus.menu (shownText, pendingTagFilter);
    if (menu.pendingConsumed)
        pendingTagFilter = {};
    return menu;
}

//==============================================================================
Catalogue::Progress Catalogue::libraryProgress (size_t libraryIndex) const
{
    if (libraryIndex >= libraries.size())
        return {};

    // Rebuilt when invalidated or when the library count changed: with 3 libraries and a cache of
    // 2, every count is redone.
    if (! progressValid || progressCache.size() != libraries.size())
    {
        progressCache.assign (libraries.size(), {});
        // Whether a name is shared is worked out once per library rather than once per record.
        std::vector<bool> shared;
        for (auto& library : libraries)
            shared.push_back (libraryNameShared (libraries, library.name));
        for (auto& record : allFiles)
            for (size_t i = 0; i < libraries.size(); ++i)
                if (belongsToLibrary (record, libraries[i], shared[i]))
                {
                    ++progressCache[i].total;
                    if (record.analyzed)
                        ++progressCache[i].analysed;
                }
        progressValid = true;
    }
    return progressCache[libraryIndex];
}

void Catalogue::countRecordInProgress (const MIDIFileInfo& record, int totalChange, int analysedChange)
{
    // An invalid cache is rebuilt whole on the next query, so there is nothing to adjust.
    if (! progressValid || progressCache.size() != libraries.size())
        return;

    for (size_t i = 0; i < libraries.size(); ++i)
        if (belongsToLibrary (record, libraries[i], libraries))
        {
            progressCache[i].total += totalChange;
            progressCache[i].analysed += analysedChange;
        }
}

bool Catalogue::hasQueuedAnalysis (size_t libraryIndex) const
{
    if (libraryIndex >= libraries.size())
        return false;

    const auto& library = libraries[libraryIndex];
    // When two or more libraries share a name, the entry's library name cannot tell them apart, so
    // membership is checked on the record itself.
    const auto sharedName = std::count_if (libraries.begin(), libraries.end(), [&] (const Library& other)
                                           { return other.name == library.name; })
                            > 1;
    auto entryOfLibrary = [&] (const QueuedAnalysis& entry)
    {
        if (! sharedName)
            return entry.libraryName == library.name;
        const auto position = findRecord (entry.fullPath);
        return position >= 0 && belongsToLibrary (allFiles[(size_t) position], library, true);
    };

    // The record on the worker is still waited for.
    if (backgroundAnalysis != nullptr && entryOfLibrary (backgroundEntry))
        return true;

    auto found = queuedByLibraryName.find (library.name);
    if (found == queuedByLibraryName.end() || found->second <= 0)
        return false;
    // The per-name count answers at once; with a shared name it may belong to the other library,
    // so the queue is scanned.
    if (! sharedName)
        return true;

    return std::any_of (analysisQueue.begin(), analysisQueue.end(), entryOfLibrary);
}

int Catalogue::findRecord (const juce::String& fullPath) const
{
    ensurePathIndex();
    auto found = pathIndex.find (fullPath);
    // -1 when no record has this path.
    return found == pathIndex.end() ? -1 : (int) found->second;
}

//==============================================================================
void Catalogue::recordChanged (size_t position)
{
    changeLog.recordChanged (position);
}

void Catalogue::recordsMoved()
{
    pathIndexValid = false;
    changeLog.everythingChanged();
}

void Catalogue::ensurePathIndex() const
{
    if (pathIndexValid)
        return;

    pathIndex.clear();
    pathIndex.reserve (allFiles.size());
    hasDuplicatePaths = false;
    // emplace keeps an existing key, so the first position wins: paths at 2 and 7 leave 2 in the
    // index and set hasDuplicatePaths.
    for (size_t i = 0; i < allFiles.size(); ++i)
        if (! pathIndex.emplace (allFiles[i].fullPath, i).second)
            hasDuplicatePaths = true;
    pathIndexValid = true;
}

void Catalogue::appendRecord (MIDIFileInfo record)
{
    // A favourite read before its record existed gets its star now and leaves the waiting list.
    const auto favourite = favoritesWithoutRecord.indexOf (record.fullPath);
    if (favourite >= 0)
    {
        record.favorite = true;
        favoritesWithoutRecord.remove (favourite);
    }

    allFiles.push_back (std::move (record));
    const auto& added = allFiles.back();
    // Appending moves no other record, so a valid index only gains this entry; a stale one is
    // rebuilt whole later.
    if (pathIndexValid && ! pathIndex.emplace (added.fullPath, allFiles.size() - 1).second)
        hasDuplicatePaths = true;
    countRecordInProgress (added, 1, added.analyzed ? 1 : 0);
}

void Catalogue::enqueueAnalysis (const MIDIFileInfo& record)
{
    // Named by path and library name rather than position, since positions change.
    analysisQueue.push_back ({ record.fullPath, record.libraryName });
    ++queuedByLibraryName[record.libraryName];
    host.backgroundWorkQueued();
}

QueuedAnalysis Catalogue::takeQueuedAnalysis()
{
    // Callers must make sure the queue is not empty.
    auto entry = std::move (analysisQueue.front());
    analysisQueue.pop_front();
    auto count = queuedByLibraryName.find (entry.libraryName);
    // Erased at zero so that a found count is always positive.
    if (count != queuedByLibraryName.end() && --count->second <= 0)
        queuedByLibraryName.erase (count);
    return entry;
}

void Catalogue::clearAnalysisQueue()
{
    analysisQueue.clear();
    queuedByLibraryName.clear();
}

void Catalogue::purgeQueueOfMissingRecords()
{
    std::deque<QueuedAnalysis> kept;
    // The counts are rebuilt from the surviving entries.
    queuedByLibraryName.clear();
    for (auto& entry : analysisQueue)
        if (findRecord (entry.fullPath) >= 0)
        {
            ++queuedByLibraryName[entry.libraryName];
            kept.push_back (std::move (entry));
        }
    analysisQueue = std::move (kept);
}

int Catalogue::firstUnanalysedRecord (const juce::String& fullPath) const
{
    const auto first = findRecord (fullPath);
    if (first < 0)
        return -1;
    if (! allFiles[(size_t) first].analyzed)
        return first;
    // With the same path at 3 (analysed) and 9 (not), the scan below returns 9.
    if (! hasDuplicatePaths)
        return -1;

    for (auto i = (size_t) first + 1; i < allFiles.size(); ++i)
        if (allFiles[i].fullPath == fullPath && ! allFiles[i].analyzed)
            return (int) i;
    return -1;
}

void Catalogue::eraseRecordsOf (const Library& library)
{
    const bool shared = libraryNameShared (libraries, library.name);
    // Stars of erased records stay in favoritesWithoutRecord, so the next favourites save keeps
    // them.
    for (auto& record : allFiles)
        if (record.favorite && belongsToLibrary (record, library, shared))
            favoritesWithoutRecord.addIfNotAlreadyThere (record.fullPath);

    allFiles.erase (std::remove_if (allFiles.begin(), allFiles.end(), [&] (const MIDIFileInfo& record)
                                    { return belongsToLibrary (record, library, shared); }),
                    allFiles.end());
    // Must come before the purge: findRecord then rebuilds the index without the erased records.
    recordsMoved();
    progressValid = false;
    purgeQueueOfMissingRecords();
}
} // namespace corvanta
