#pragma once

#include "analysis/MIDIFileInfo.h"
#include "analysis/NoteAnalysis.h"
#include "catalogue/BackgroundAnalysis.h"
#include "catalogue/CatalogueHost.h"
#include "catalogue/FilterFiles.h"
#include "catalogue/FilterMenuCensus.h"
#include "catalogue/FilterMenus.h"
#include "catalogue/IncrementalFilter.h"
#include "catalogue/Library.h"
#include "catalogue/StoreFiles.h"
#include "catalogue/StoreWriterThread.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvanta
{
class LibraryWalkWorker;

/** The control values "uistate.json" holds besides the catalogue's own members. */
struct UIStateControls
{
    juce::String searchText;
    /** The filter boxes' shown texts, count suffix included: the cuts happen here. */
    juce::String tagFilterText;
    juce::String keyFilterText;
    /** The sort box's selected id, 0 when none. */
    int sortOption = 0;
};

/** What reading "uistate.json" gives the editor's controls (the catalogue members it
    holds are applied directly). A member is set only when the store had it. */
struct StoredControls
{
    bool hasSearchText = false;
    juce::String searchText;
    /** Present and at least 1: select this id in the sort box without notification. */
    bool hasSortOption = false;
    int sortOption = 0;
};

/** One entry of the analysis queue: the record it was queued for, by identity. Sorting,
    Refresh and Remove move records; the entry keeps naming the same record. */
struct QueuedAnalysis
{
    juce::String fullPath;
    juce::String libraryName;
};

/** The library catalogue: library folders, one record per MIDI file, the filtered copy the
    list shows, the recently played list, the walk and analysis queues, and the five stores
    in ~/.config/Corvanta. Message thread only; no Component in here.

    The editor owns one Catalogue, passes itself as the host, and forwards its catalogue
    members here: timerCallback calls timerStep(), the chooser's callback addLibraryFolder(),
    the library menu libraryMenuCallback(), and so on.

    The data members are public so the list models can read them. After changing a
    record's fields from outside (a favourite flag), call recordChanged; add, remove or
    reorder records and libraries only through these functions, which keep the path
    index, the queues and the filtered list right. */
class Catalogue
{
public:
    static constexpr int filesPerWalkStep = 25;
    static constexpr int filesPerAnalysisStep = 2;
    /** The cache is saved at the 50th record analysed since the last save. */
    static constexpr int analysedFilesPerCacheSave = 50;
    static constexpr int maxRecentlyPlayed = 50;
    /** Files larger than this are analysed on a thread of their own: two of this size, of
        the densest kind, take about 40 ms on the message thread (BM_AnalysisStepAtTheDirectBound),
        a song of a few minutes stays below it. */
    static constexpr juce::int64 defaultBackgroundAnalysisBytes = 256 * 1024;

    explicit Catalogue (CatalogueHost& host);
    ~Catalogue();

    //==============================================================================
    // Stores

    /** ~/.config/Corvanta (JUCE's user application-data folder), not created. */
    static juce::File getStoreFolder();
    /** The folder (created when missing) / "libraries.json". */
    static juce::File getSettingsFile();
    /** The folder (created when missing) / "filecache.json". */
    static juce::File getCacheFile();
    /** The folder (created when missing) / "uistate.json". */
    static juce::File getUIStateFile();
    /** The folder / "favorites.txt" and "recently_played.txt"; the folder is not created. */
    static juce::File getFavoritesFile();
    static juce::File getRecentlyPlayedFile();

    /** Deletes what saves cut short by a crash left in the store folder: this program's own
        temporary store files and nothing else. Run at start, before the stores are read. */
    static void removeLeftoverTemporaryFiles();

    /** Each rewrites its whole store through a temporary file that replaces the target only
        once everything was written. True when the store was replaced; callers may ignore
        it. A failed write leaves the old store and every member untouched.

        When "libraries.json" existed at start but could not be used, the cache is not
        written until the library list is: the first save of the list saves the cache too. */
    bool saveLibraries() const;
    /** Waits for a save still being written in the background first. */
    bool saveFileCache() const;
    /** The same save, its text made from a copy of the records and written on another
        thread, in order with every other save of the cache (the message thread only
        copies). The bytes are those saveFileCache writes. */
    void saveFileCacheInBackground() const;
    /** Returns once every background save asked for is written. */
    void waitForStoreWrites() const;
    bool saveUIState (const UIStateControls& controls) const;
    bool saveFavorites() const;

    /** The recently played update of a preview: the path moves to the front, the list is
        cut to 50 entries and "recently_played.txt" is rewritten. */
    void addToRecentlyPlayed (const juce::String& fullPath);

    //==============================================================================
    // Start-up, in the editor constructor's order

    /** Reads "uistate.json": sets selectedLibraryIndex, pendingSelectedPath,
        pendingTagFilter and pendingKeyFilter (key cut), and returns the search text and
        sort option for the controls. A missing or malformed store changes nothing. */
    StoredControls readUIState();

    /** Rebuilds libraries and allFiles from "libraries.json" and "filecache.json", queues
        the remaining work, then asks the host to filter, rebuild the menus and repaint;
        starts the first walk when the cache gave no record. */
    void loadLibraries();

    /** Marks favourites from "favorites.txt". Paths without a record are kept, so the next
        saveFavorites writes them again and records created later take their star. */
    void readFavorites();

    /** Replaces recentlyPlayed with the non-empty lines of "recently_played.txt". */
    void readRecentlyPlayed();

    //==============================================================================
    // Libraries and walking

    /** The folder chooser's result: an existing folder that is, lies inside, or contains a
        library rescans (or takes over) that library; any other existing folder becomes a
        new library. A missing or empty path does nothing. */
    void addLibraryFolder (const juce::File& folder);

    /** Requests a walk of the library at that position (queued while another walk runs). */
    void scanLibrary (size_t libraryIndex);

    /** The library row's pop-up menu: 1 Reveal, 2 Refresh, 3 Enable/Disable, 4 Remove;
        0 (dismissed) or a position that names no library does nothing. */
    void libraryMenuCallback (int itemId, size_t libraryIndex);

    /** One tick of background work: the walk step, then the analysis step. */
    void timerStep();
    /** Up to 25 MIDI files of the running walk, as its thread found them; never waits. */
    void walkStep();
    /** A walk runs, or the end of one waits for its records' cache save to land before
        "libraries.json" stops naming it unfinished: the ticks must go on. */
    bool walkPending() const { return isScanning || walkEndAwaitsSave; }
    /** Waits until the running walk's next step has its 25 files, or the walk's end,
        waiting; false when timeoutMs passed first. For tests and benchmarks. */
    bool waitForWalkStep (int timeoutMs) const;

    /** Runs on a walk's thread before each folder is read and each entry is checked;
        empty unless a test slows the disk with it. Taken by each walk as it starts. */
    std::function<void (const std::string& path)> walkReadHook;
    /** Up to 2 queued records analysed, then the cache save rule. A file larger than
        backgroundAnalysisBytes is analysed on a thread of its own while the queue waits
        behind it, so its diagnostic lines keep their place; the tick that finds it done
        applies its result to the record of that path, if one still waits for it, and goes on.
        A file that is absent stays unanalysed and leaves the queue. */
    void analysisStep();

    /** The note analysis run by the analysis step, on the message thread or on the worker
        (then with a copy of the analyzer); corvanta::analyzeFile, its lines within this
        catalogue's budgets, unless a test puts its own here. stop is set when a worker's
        analysis is abandoned. */
    BackgroundAnalysis::Analyzer analyzer;
    juce::int64 backgroundAnalysisBytes = defaultBackgroundAnalysisBytes;

    /** A record's analysis runs on a worker thread. */
    bool isAnalysingInBackground() const noexcept { return backgroundAnalysis != nullptr; }

    //==============================================================================
    // Sorting, filtering and the filter menus (the editor supplies its controls' values)

    void sortFiles (int sortId, bool ascending);

    /** Rebuilds filteredFiles and restores the selection (selectedFileIndex,
        pendingSelectedPath and displacedPreviewPath updated here).
        settings.selectedLibraryIndex is ignored: the catalogue's own is used. The outcome's
        filteredFiles is left empty (the records are in the member); apply its countText and
        selection. */
    FilterOutcome filterFiles (const FilterSettings& settings, bool fileLoaded);

    /** The key and tag filter boxes' contents; shownText is the box's current text. Takes
        up pendingKeyFilter / pendingTagFilter when the menu used it. */
    FilterMenu buildKeyFilterMenu (const juce::String& shownText);
    FilterMenu buildTagFilterMenu (const juce::String& shownText);

    //==============================================================================
    // Queries for the library and file lists

    /** Analysed and total numbers of the records that belong to the library. */
    struct Progress
    {
        int analysed = 0;
        int total = 0;
    };
    Progress libraryProgress (size_t libraryIndex) const;

    /** Some queued analysis names a record of this library. */
    bool hasQueuedAnalysis (size_t libraryIndex) const;

    /** Position in allFiles of the first record with this full path, or -1. */
    int findRecord (const juce::String& fullPath) const;

    /** The record at this position was changed from outside: the next filter run and menu
        rebuild look at it again. */
    void recordChanged (size_t position);

    //==============================================================================
    // The catalogue members

    std::vector<Library> libraries;
    std::vector<MIDIFileInfo> allFiles;
    std::vector<MIDIFileInfo> filteredFiles;
    std::vector<juce::String> recentlyPlayed;
    int selectedLibraryIndex = 0;
    int selectedFileIndex = -1;
    juce::String pendingSelectedPath;
    /** The previewed file that a filter run moved the selection off because the file left
        the list; the run that lists it again selects it again. Whoever selects a row for
        the user (or starts a preview) empties it. */
    juce::String displacedPreviewPath;
    juce::String pendingKeyFilter, pendingTagFilter;
    std::deque<QueuedAnalysis> analysisQueue;
    /** Positions in libraries waiting for a walk, first in first out, never twice. */
    std::vector<size_t> scanQueue;
    bool isScanning = false;
    size_t scanningLibraryIndex = 0;
    int filesAnalyzedSinceSave = 0;

private:
    CatalogueHost& host;
    /** What this run read and wrote of the stores, and so which it replaces directly. */
    mutable StoreFiles::ReplaceRules storeRules;
    /** The library list could not be used at start, so the cache went unread: written
        before the list is, the cache would go unread at the next start too. */
    mutable bool cacheWaitsForLibraries = false;
    /** Numbers of the cache saves: the last asked for, and the last that replaced the
        store (set on the writer's thread). */
    mutable int cacheSavesAsked = 0;
    mutable std::atomic<int> cacheSavesWritten { 0 };
    bool walkEndAwaitsSave = false;
    /** Background saves; its destructor waits for every one of them. */
    mutable StoreWriterThread storeWriter { storeRules };
    /** The records as the last background save had them, brought up to date by the
        change log while no save reads them. */
    mutable std::shared_ptr<std::vector<MIDIFileInfo>> savedRecords;
    mutable RecordChangeLog::Reader savedRecordsReader;
    std::unique_ptr<LibraryWalkWorker> scanIterator;
    std::vector<std::string> walkedPaths;

    /** Favourite paths read from "favorites.txt" that no record carries (yet). */
    juce::StringArray favoritesWithoutRecord;

    /** fullPath -> position of its first record; rebuilt after records move. */
    mutable std::unordered_map<juce::String, size_t> pathIndex;
    mutable bool pathIndexValid = false;
    mutable bool hasDuplicatePaths = false;

    /** Queue entries per record library name, for the library list's spinners. */
    std::unordered_map<juce::String, int> queuedByLibraryName;

    mutable std::vector<Progress> progressCache;
    mutable bool progressValid = false;

    /** What changed in allFiles since the filter and each menu last looked. */
    RecordChangeLog changeLog;
    IncrementalFilter filter;
    /** Spent by the analyzer on either thread; outlives the worker. */
    AnalysisDiagnosticBudgets analysisLogBudgets;
    KeyMenuCensus keyMenuCensus;
    TagMenuCensus tagMenuCensus;

    /** The analysis on the worker and the queue entry it was taken for. Destroyed first,
        so quitting stops it before anything else goes. */
    QueuedAnalysis backgroundEntry;
    std::unique_ptr<BackgroundAnalysis> backgroundAnalysis;

    void recordsMoved();
    void ensurePathIndex() const;
    void appendRecord (MIDIFileInfo record);
    void enqueueAnalysis (const MIDIFileInfo& record);
    QueuedAnalysis takeQueuedAnalysis();
    void clearAnalysisQueue();
    void countRecordInProgress (const MIDIFileInfo& record, int totalChange, int analysedChange);
    void purgeQueueOfMissingRecords();
    void startNextQueuedWalk();
    void startWalk (size_t libraryIndex);
    void stopWalk();
    void finishWalk();
    void markWalkUnfinished (size_t libraryIndex);
    bool storedWalkUnfinished (const Library& library) const;
    void cacheSaveWritten (int number) const;
    void settleWalkEnds();
    void eraseRecordsOf (const Library& library);
    void rescanLibrary (size_t libraryIndex);
    void chooseRowAfterScanRequest();
    void refreshLibrary (size_t libraryIndex);
    void toggleLibraryEnabled (size_t libraryIndex);
    void removeLibrary (size_t libraryIndex);
    int firstUnanalysedRecord (const juce::String& fullPath) const;
    int recordAwaitingBackgroundResult() const;
    bool analyseInPlace (size_t position);
    void startBackgroundAnalysis (const QueuedAnalysis& entry, size_t position);
    bool applyBackgroundAnalysis();
    void finishAnalysis (size_t position);

    JUCE_DECLARE_NON_COPYABLE (Catalogue)
};
} // namespace corvanta
