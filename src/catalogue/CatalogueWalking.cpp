/*
 * Adds, walks, refreshes and removes catalogue libraries. Only one walk runs at a time, on a
 * LibraryWalkWorker thread; each timerStep takes up to filesPerWalkStep found paths from it, makes
 * records for new files and counts old ones, then runs analysis and settles walk ends. Libraries
 * asked for during a walk wait in scanQueue, which startNextQueuedWalk drains, skipping indices
 * out of range and folders that are gone. A library's walkUnfinished mark reaches libraries.json
 * before its walk starts, and is cleared only once a cache save numbered at least
 * walkEndedBeforeCacheSave is written, tracked through cacheSavesAsked and cacheSavesWritten.
 */
#include "analysis/FileNameKey.h"
#include "analysis/FileNameTags.h"
#include "catalogue/Catalogue.h"
#include "catalogue/LibraryMembership.h"
#include "catalogue/LibraryWalkWorker.h"
#include "catalogue/Utf8Text.h"

#include <algorithm>
#include <chrono>

namespace corvanta
{
namespace
{
    // Gives an empty File for a relative path or a path that is not a directory; callers compare
    // the result with juce::File() to mean the folder is missing.
    juce::File existingFolder (const juce::String& path)
    {
        if (! path.startsWithChar ('/'))
            return {};
        juce::File folder (path);
        return folder.isDirectory() ? folder : juce::File();
    }

    /** inner is outer, or lies inside it. Only "/" separates a path's parts: a backslash
        is part of a name. */
    bool isSameOrInside (const juce::String& inner, const juce::String& outer)
    {
        if (inner == outer)
            return true;
        if (outer.isEmpty())
            return false;
        // Example: outer "/" already ends in a separator, so every absolute path lies inside it,
        // whereas outer "/a/b" takes "/a/b/c" but not "/a/bc".
        if (outer.endsWithChar ('/'))
            return inner.startsWith (outer);
        return inner.startsWith (outer + "/");
    }
} // namespace

//==============================================================================
void Catalogue::addLibraryFolder (const juce::File& folder)
{
    // A path that is not UTF-8 could not be stored: such a folder is not taken.
    const auto chosen = folder.getFullPathName();
    // An empty path, a non-directory or non-UTF-8 bytes leave the libraries untouched, with no
    // save and no walk.
    if (chosen.isEmpty() || ! folder.isDirectory() || ! Utf8Text::isValid (chosen.toRawUTF8(), chosen.getNumBytesAsUTF8()))
        return;

    for (size_t i = 0; i < libraries.size(); ++i)
    {
        auto& library = libraries[i];
        const auto libraryFolder = normalisedPath (library.path);

        // The first library that already covers the chosen folder is walked again instead of
        // adding a library that would duplicate its files.
        if (isSameOrInside (chosen, libraryFolder))
        {
            rescanLibrary (i);
            return;
        }

        // The chosen folder holds this library: the library grows to it and takes its name, and
        // zeroing walkEndedBeforeCacheSave keeps an earlier finished walk from clearing the new
        // mark.
        if (isSameOrInside (libraryFolder, chosen))
        {
            library.path = chosen;
            library.name = folder.getFileName();
            library.walkUnfinished = true;
            library.walkEndedBeforeCacheSave = 0;
            progressValid = false;
            host.libraryListContentChanged();
            saveLibraries();

            // A walk of the old, smaller folder would never reach the rest of the new one.
            if (isScanning && scanningLibraryIndex == i)
                stopWalk();
            // saveLibraries above already stored the mark, so markWalkUnfinished inside
            // scanLibrary writes nothing again.
            rescanLibrary (i);
            return;
        }
    }

    Library library;
    library.name = folder.getFileName();
    library.path = chosen;
    library.enabled = true;
    library.walkUnfinished = true;
    libraries.push_back (library);
    progressValid = false;
    host.libraryListContentChanged();
    saveLibraries();
    // The new library is the last entry, so its index is size - 1.
    scanLibrary (libraries.size() - 1);
}

void Catalogue::rescanLibrary (size_t libraryIndex)
{
    scanLibrary (libraryIndex);
    host.sortFiles();
    host.filterFiles();
}

void Catalogue::scanLibrary (size_t libraryIndex)
{
    if (libraryIndex >= libraries.size())
        return;

    // Asking again for the library being walked leaves its walk, and its count so far, alone.
    if (isScanning && scanningLibraryIndex == libraryIndex)
        return;

    auto& library = libraries[libraryIndex];
    library.scanning = true;
    // walkStep counts the library's files again from zero as paths arrive.
    library.fileCount = 0;
    markWalkUnfinished (libraryIndex);

    // A missing folder keeps the unfinished mark but is neither walked nor queued, and the list is
    // not repainted here.
    if (existingFolder (library.path) == juce::File())
    {
        library.scanning = false;
        return;
    }

    // A library already queued is not queued twice.
    if (std::find (scanQueue.begin(), scanQueue.end(), libraryIndex) != scanQueue.end())
        return;

    if (isScanning)
        scanQueue.push_back (libraryIndex);
    else
        startWalk (libraryIndex);

    host.repaintLibraryList();
    chooseRowAfterScanRequest();
}

// Picks the row to show after a walk request: the player's loaded file, then pendingSelectedPath,
// then the first row sharing the selected row's path, else row 0.
void Catalogue::chooseRowAfterScanRequest()
{
    if (filteredFiles.empty())
        return;

    auto firstRowWithPath = [this] (const juce::String& path)
    {
        for (size_t i = 0; i < filteredFiles.size(); ++i)
            if (filteredFiles[i].fullPath == path)
                return (int) i;
        return -1;
    };

    int row = -1;
    const auto loadedPath = host.getLoadedFilePath();
    if (loadedPath.isNotEmpty())
        row = firstRowWithPath (loadedPath);

    if (row < 0 && pendingSelectedPath.isNotEmpty())
    {
        row = firstRowWithPath (pendingSelectedPath);
        // The pending path is used up whether or not a row had it, so a later walk request does
        // not look for it again.
        pendingSelectedPath = {};
    }

    if (row < 0 && juce::isPositiveAndBelow (selectedFileIndex, (int) filteredFiles.size()))
        row = firstRowWithPath (filteredFiles[(size_t) selectedFileIndex].fullPath);

    if (row < 0)
        row = 0;

    selectedFileIndex = row;
    host.selectRowForWalk (row);
}

void Catalogue::startWalk (size_t libraryIndex)
{
    scanningLibraryIndex = libraryIndex;
    // The old walk's thread is told to stop first: nothing it found is taken any more.
    scanIterator.reset();
    // Resetting first stops the old worker before the new one starts reading directories.
    scanIterator = std::make_unique<LibraryWalkWorker> (juce::File (libraries[libraryIndex].path), walkReadHook);
    isScanning = true;
    host.backgroundWorkQueued();
}

void Catalogue::stopWalk()
{
    scanIterator.reset();
    isScanning = false;
}

bool Catalogue::waitForWalkStep (int timeoutMs) const
{
    // With no walk running this answers true at once; otherwise it passes on waitForAhead's answer
    // for one full step of paths within timeoutMs.
    return ! isScanning || scanIterator == nullptr
           || scanIterator->waitForAhead ((size_t) filesPerWalkStep, std::chrono::milliseconds (timeoutMs));
}

void Catalogue::markWalkUnfinished (size_t libraryIndex)
{
    // On disk before the walk can be cut short: a kill gives no chance to write it later.
    auto& library = libraries[libraryIndex];
    const bool wasStored = storedWalkUnfinished (library);
    library.walkUnfinished = true;
    library.walkEndedBeforeCacheSave = 0;
    // Writes only when the stored mark would change, so repeated rescans do not rewrite
    // libraries.json each time.
    if (! wasStored)
        saveLibraries();
}

bool Catalogue::storedWalkUnfinished (const Library& library) const
{
    // Example: a walk ending while cacheSavesAsked is 7 sets walkEndedBeforeCacheSave to 8; the
    // mark stays stored until cacheSavesWritten reaches 8.
    return library.walkUnfinished
           && (library.walkEndedBeforeCacheSave == 0 || cacheSavesWritten.load() < library.walkEndedBeforeCacheSave);
}

void Catalogue::cacheSaveWritten (int number) const
{
    auto written = cacheSavesWritten.load();
    // Raises cacheSavesWritten to number and never lowers it, so a save finishing after a
    // later-numbered one cannot roll it back; a failed exchange reloads written and tries again.
    while (written < number && ! cacheSavesWritten.compare_exchange_weak (written, number))
    {
    }
}

void Catalogue::settleWalkEnds()
{
    bool settled = false, waiting = false;
    for (auto& library : libraries)
    {
        if (library.walkEndedBeforeCacheSave == 0)
            continue;
        if (cacheSavesWritten.load() >= library.walkEndedBeforeCacheSave)
        {
            library.walkUnfinished = false;
            library.walkEndedBeforeCacheSave = 0;
            settled = true;
        }
        else
        {
            waiting = true;
        }
    }
    // Writes the cleared marks in one save for all libraries settled in this step.
    if (settled)
        saveLibraries();

    // Until the save asked for lands. One that failed leaves the mark for the next start,
    // which walks once more; later saves are asked for by the analysis step or a walk end.
    walkEndAwaitsSave = waiting && ! storeWriter.isIdle();
}

void Catalogue::startNextQueuedWalk()
{
    while (! scanQueue.empty())
    {
        const auto position = scanQueue.front();
        scanQueue.erase (scanQueue.begin());
        if (position >= libraries.size())
            continue;

        // Set even for a missing folder, so walkStep's range check and the scanning flag follow
        // the library being tried.
        scanningLibraryIndex = position;
        libraries[position].scanning = true;
        if (existingFolder (libraries[position].path) != juce::File())
        {
            startWalk (position);
            return;
        }
        libraries[position].scanning = false;
    }

    // The queue is empty or held only missing folders: no walk runs.
    stopWalk();
}

//==============================================================================
void Catalogue::timerStep()
{
    // The walk goes first so the records it appends can be queued for analysis in the same tick;
    // settling comes last, after any save those steps asked for.
    walkStep();
    analysisStep();
    settleWalkEnds();
}

void Catalogue::walkStep()
{
    if (! isScanning || scanIterator == nullptr)
        return;

    // An index left past the end of the list cannot be walked: the walk is dropped and the next
    // queued one starts.
    if (scanningLibraryIndex >= libraries.size())
    {
        stopWalk();
        startNextQueuedWalk();
        return;
    }

    // The directory reads happened on the walk's thread; only what it found is taken here.
    walkedPaths.clear();
    // take reports whether the walk is over; walkedPaths holds UTF-8 bytes, converted below.
    const bool over = scanIterator->take ((size_t) filesPerWalkStep, walkedPaths);

    auto& library = libraries[scanningLibraryIndex];
    for (auto& path : walkedPaths)
    {
        const auto fullPath = juce::String::fromUTF8 (path.data(), (int) path.size());
        const auto existing = findRecord (fullPath);

        // A new path becomes a record whose key comes from its name, or noneText when the name has
        // none, and is queued for analysis.
        if (existing < 0)
        {
            MIDIFileInfo record;
            record.fileName = fullPath.fromLastOccurrenceOf ("/", false, false);
            record.fullPath = fullPath;
            record.libraryName = library.name;
            record.key = extractKeyFromFilename (record.fileName);
            if (record.key.isEmpty())
                record.key = MIDIFileInfo::noneText;
            record.tags = extractTagsFromFilename (record.fileName);

            appendRecord (std::move (record));
            ++library.fileCount;
            enqueueAnalysis (allFiles.back());
        }
        else if (belongsToLibrary (allFiles[(size_t) existing], library, libraries))
        {
            // Files catalogued before still count for the library, or a rescan shows 0.
            ++library.fileCount;
        }
    }

    if (over)
        finishWalk();
    else if (walkedPaths.size() >= (size_t) filesPerWalkStep)
        host.filterFiles();

    host.repaintLibraryList();
}

void Catalogue::finishWalk()
{
    // Read before the reset destroys the worker; a walk cut short keeps its mark and is walked
    // again on the next start.
    const bool cutShort = scanIterator->wasCutShort();
    scanIterator.reset();

    auto& walked = libraries[scanningLibraryIndex];
    walked.scanning = false;
    if (! cutShort && walked.walkUnfinished)
    {
        // Ended, but its records reach the disk with the next cache save, not before.
        walked.walkEndedBeforeCacheSave = cacheSavesAsked + 1;
        walkEndAwaitsSave = true;
    }

    startNextQueuedWalk();

    // Sorting waits until no walk follows, while the filter is applied after each finished walk.
    if (! isScanning)
        host.sortFiles();
    host.filterFiles();

    // With no analysis to come, no cache save would follow by itself.
    if (walkEndAwaitsSave && analysisQueue.empty() && ! isScanning)
        saveFileCacheInBackground();
}

//==============================================================================
void Catalogue::libraryMenuCallback (int itemId, size_t libraryIndex)
{
    // Ids 1 to 4 reveal, refresh, enable or disable, and remove; 0 and any out-of-range index do
    // nothing.
    if (itemId == 0 || libraryIndex >= libraries.size())
        return;

    switch (itemId)
    {
        case 1:
            host.revealFolder (juce::File (libraries[libraryIndex].path));
            break;
        case 2:
            refreshLibrary (libraryIndex);
            break;
        case 3:
            toggleLibraryEnabled (libraryIndex);
            break;
        case 4:
            removeLibrary (libraryIndex);
            break;
        default:
            break;
    }
}

void Catalogue::refreshLibrary (size_t libraryIndex)
{
    const auto library = libraries[libraryIndex];
    eraseRecordsOf (library);

    // A disabled library only loses its records and is not walked.
    if (library.enabled)
    {
        // The running walk has passed files whose records were just erased: start it over.
        const bool wasWalkingIt = isScanning && scanningLibraryIndex == libraryIndex;
        if (wasWalkingIt)
            stopWalk();
        scanLibrary (libraryIndex);

        // Its folder may have vanished meanwhile; the walks queued behind it still run.
        if (wasWalkingIt && ! isScanning)
        {
            startNextQueuedWalk();
            if (! isScanning)
                host.sortFiles();
        }
    }

    host.repaintLibraryList();
}

void Catalogue::toggleLibraryEnabled (size_t libraryIndex)
{
    // Enabling or disabling starts or stops no walk; only the list and the filter menus follow.
    libraries[libraryIndex].enabled = ! libraries[libraryIndex].enabled;
    saveLibraries();
    host.libraryListContentChanged();
    host.filterFiles();
    host.updateFilterMenus();
}

void Catalogue::removeLibrary (size_t libraryIndex)
{
    const auto library = libraries[libraryIndex];
    eraseRecordsOf (library);

    // Drops the removed index from the queue and shifts later ones down to match the erase below:
    // queue {1, 3, 4} with library 3 removed becomes {1, 3}.
    scanQueue.erase (std::remove (scanQueue.begin(), scanQueue.end(), libraryIndex), scanQueue.end());
    for (auto& position : scanQueue)
        if (position > libraryIndex)
            --position;

    const bool wasWalkingIt = isScanning && scanningLibraryIndex == libraryIndex;
    if (wasWalkingIt)
        stopWalk();
    else if (isScanning && scanningLibraryIndex > libraryIndex)
        --scanningLibraryIndex;

    libraries.erase (libraries.begin() + (std::ptrdiff_t) libraryIndex);
    progressValid = false;

    if (wasWalkingIt)
    {
        startNextQueuedWalk();
        if (! isScanning)
            host.sortFiles();
    }

    saveLibraries();
    // Written at once so the erased records do not come back from the cache on the next start.
    saveFileCache();
    host.libraryListContentChanged();
    host.filterFiles();
    host.updateFilterMenus();
}
} // namespace corvanta
