#include "analysis/FileNameKey.h"
#include "analysis/FileNameTags.h"
#include "catalogue/Catalogue.h"
#include "catalogue/FilterTextCuts.h"
#include "catalogue/LibraryMembership.h"
#include "catalogue/LibraryWalkWorker.h"
#include "catalogue/ParallelFor.h"
#include "catalogue/StoreFiles.h"
#include "catalogue/StoreJsonWriter.h"
#include "catalogue/StoreValues.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_set>

#include <sys/stat.h>

#if defined(__GLIBC__)
    #include <malloc.h>
#endif

namespace corvanta
{
namespace
{
    constexpr int cacheVersion = 4;

    juce::File storeFile (const char* name, bool createFolder)
    {
        auto folder = Catalogue::getStoreFolder();
        if (createFolder && ! folder.isDirectory())
            folder.createDirectory();
        return folder.getChildFile (name);
    }

    /** Text in storage of its own. Strings taken from the parsed cache share the parser's
        storage, which lies among the parse tree's objects; kept, they would pin those pages
        and the freed tree could never go back to the system. */
    juce::String ownCopy (const juce::String& text)
    {
        return juce::String::fromUTF8 (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }

    /** Records loaded from the cache repeat the same few library names, instruments, moods
        and tags thousands of times; one shared copy of each keeps a large catalogue small. */
    class StringPool
    {
    public:
        juce::String get (const juce::String& text)
        {
            if (text.isEmpty())
                return {};
            auto found = pool.find (text);
            if (found == pool.end())
                found = pool.insert (ownCopy (text)).first;
            return *found;
        }

    private:
        std::unordered_set<juce::String> pool;
    };

    bool hasMember (const juce::var& object, const juce::Identifier& name)
    {
        auto* dynamicObject = object.getDynamicObject();
        return dynamicObject != nullptr && dynamicObject->hasProperty (name);
    }

    /** One test per cached record (JUCE's existsAsFile asks the system twice). Only regular
        files count: a FIFO in a file's place would block whoever opens it. Only absolute
        paths: JUCE would take others relative to the working folder. */
    bool existsAsFile (const juce::String& path)
    {
        struct stat info;
        return path.startsWithChar ('/') && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    /** Member names, made once: an Identifier made from text looks it up in a shared pool,
        and the cache reader asks for 15 members of each of 100,000 records. */
    struct StoreKeys
    {
        const juce::Identifier libraries { "libraries" }, files { "files" }, name { "name" }, path { "path" },
            enabled { "enabled" }, walkUnfinished { "walkUnfinished" }, selectedFilePath { "selectedFilePath" }, fullPath { "fullPath" },
            fileName { "fileName" }, libraryName { "libraryName" }, key { "key" }, relativeKey { "relativeKey" },
            duration { "duration" }, durationBeats { "durationBeats" }, bpm { "bpm" }, fileSize { "fileSize" },
            instrument { "instrument" }, mood { "mood" }, analyzed { "analyzed" }, tags { "tags" },
            containsChords { "containsChords" }, containsSingleNotes { "containsSingleNotes" },
            selectedLibraryIndex { "selectedLibraryIndex" }, searchText { "searchText" },
            tagFilter { "tagFilter" }, keyFilter { "keyFilter" }, sortOption { "sortOption" };
    };

    const StoreKeys& keys()
    {
        static const StoreKeys storeKeys;
        return storeKeys;
    }

    void writeFileCache (StoreJsonWriter& json, const std::vector<MIDIFileInfo>& allFiles)
    {
        json.beginObject();
        json.key ("files").beginArray();
        for (auto& record : allFiles)
        {
            json.beginObject();
            json.key ("fullPath").value (record.fullPath);
            json.key ("fileName").value (record.fileName);
            json.key ("libraryName").value (record.libraryName);
            json.key ("key").value (record.key);
            json.key ("relativeKey").value (record.relativeKey);
            json.key ("duration").value (record.duration);
            json.key ("durationBeats").value (record.durationBeats);
            json.key ("bpm").value (record.bpm);
            json.key ("fileSize").value (record.fileSize);
            json.key ("instrument").value (record.instrument);
            json.key ("mood").value (record.mood);
            json.key ("analyzed").value (record.analyzed);
            json.key ("containsChords").value (record.containsChords);
            json.key ("containsSingleNotes").value (record.containsSingleNotes);
            json.key ("tags").beginArray();
            for (auto& tag : record.tags)
                json.value (tag);
            json.endArray();
            json.endObject();
        }
        json.endArray();
        json.key ("cacheVersion").value (cacheVersion);
        json.endObject();
    }

    /** The parsed cache is gone by now, but glibc keeps the pages it freed (in every
        loading thread's arena) for later use: a cache of many megabytes for a few records
        would go on holding all of it. */
    void returnFreedMemory()
    {
#if defined(__GLIBC__)
        malloc_trim (0);
#endif
    }

    bool hasStoredTags (const juce::var& element)
    {
        return (bool) element[keys().analyzed] && element[keys().tags].isArray();
    }

    /** What a cached record takes from the file system and its file name: most of the
        load's time, so found for all records at once on every core. */
    struct NameFacts
    {
        bool exists = false;
        juce::String key;
        juce::StringArray tags;
    };

    /** The records of "filecache.json" whose files exist, by the cache's read rules. */
    std::vector<MIDIFileInfo> readCachedRecords (const juce::File& file, StoreFiles::ReplaceRules& rules)
    {
        const auto& k = keys();
        std::vector<MIDIFileInfo> allFiles;
        const auto cache = StoreFiles::readJson (file, rules);
        const auto storedFiles = cache[k.files];
        if (! cache.isObject() || ! storedFiles.isArray())
        {
            StoreFiles::keepBeforeReplacing (file, rules);
            return allFiles;
        }

        std::vector<const juce::var*> elements;
        elements.reserve ((size_t) storedFiles.size());
        for (auto& element : *storedFiles.getArray())
            if (element.isObject())
                elements.push_back (&element);

        std::vector<NameFacts> facts (elements.size());
        forEachIndexInParallel (elements.size(), [&] (size_t i)
                                {
                                    const auto& element = *elements[i];
                                    auto& fact = facts[i];
                                    fact.exists = existsAsFile (element[k.fullPath].toString());
                                    if (! fact.exists)
                                        return;

                                    const auto fileName = element[k.fileName].toString();
                                    const auto key = element[k.key].toString();
                                    if (key.isEmpty() || key == MIDIFileInfo::noneText)
                                        fact.key = extractKeyFromFilename (fileName);
                                    if (! hasStoredTags (element))
                                        fact.tags = extractTagsFromFilename (fileName); });

        StringPool pool;
        allFiles.reserve (elements.size());
        for (size_t i = 0; i < elements.size(); ++i)
        {
            if (! facts[i].exists)
                continue;

            const auto& element = *elements[i];
            MIDIFileInfo record;
            record.fullPath = ownCopy (element[k.fullPath].toString());
            record.fileName = ownCopy (element[k.fileName].toString());
            record.libraryName = pool.get (element[k.libraryName].toString());
            record.key = pool.get (facts[i].key.isNotEmpty() ? facts[i].key : element[k.key].toString());
            record.relativeKey = pool.get (element[k.relativeKey].toString());
            record.duration = StoreValues::toDouble (element[k.duration]);
            record.durationBeats = StoreValues::toDouble (element[k.durationBeats]);
            record.bpm = StoreValues::toDouble (element[k.bpm]);
            record.fileSize = StoreValues::toInt64 (element[k.fileSize]);
            record.instrument = pool.get (element[k.instrument].toString());
            record.mood = pool.get (element[k.mood].toString());
            record.analyzed = StoreValues::toBool (element[k.analyzed]);
            record.containsChords = StoreValues::toBool (element[k.containsChords]);
            record.containsSingleNotes = StoreValues::toBool (element[k.containsSingleNotes]);

            // The analysis is not run again on an analysed record, so the tags it added
            // come from the store; the others take their tags from the name.
            if (hasStoredTags (element))
            {
                for (auto& tag : *element[k.tags].getArray())
                    if (tag.isString())
                        record.tags.add (pool.get (tag.toString()));
            }
            else
            {
                for (auto& tag : facts[i].tags)
                    record.tags.add (pool.get (tag));
            }
            record.tags.minimiseStorageOverheads();

            allFiles.push_back (std::move (record));
        }
        allFiles.shrink_to_fit();
        return allFiles;
    }

} // namespace

//==============================================================================
juce::File Catalogue::getStoreFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Corvanta");
}

juce::File Catalogue::getSettingsFile() { return storeFile ("libraries.json", true); }
juce::File Catalogue::getCacheFile() { return storeFile ("filecache.json", true); }
juce::File Catalogue::getUIStateFile() { return storeFile ("uistate.json", true); }
juce::File Catalogue::getFavoritesFile() { return storeFile ("favorites.txt", false); }
juce::File Catalogue::getRecentlyPlayedFile() { return storeFile ("recently_played.txt", false); }

void Catalogue::removeLeftoverTemporaryFiles() { StoreFiles::removeLeftoverTemporaryFiles (getStoreFolder()); }

//==============================================================================
bool Catalogue::saveLibraries() const
{
    StoreJsonWriter json;
    json.beginObject();
    json.key ("libraries").beginArray();
    for (auto& library : libraries)
    {
        json.beginObject();
        json.key ("name").value (library.name);
        json.key ("path").value (library.path);
        json.key ("enabled").value (library.enabled);
        if (storedWalkUnfinished (library))
            json.key ("walkUnfinished").value (true);
        json.endObject();
    }
    json.endArray();

    // The file the list shows selected, as "uistate.json" has it, so the two stores agree
    // when the selected row is not the playing file; the player's file when no row is.
    juce::String selectedPath;
    if (juce::isPositiveAndBelow (selectedFileIndex, (int) filteredFiles.size()))
        selectedPath = filteredFiles[(size_t) selectedFileIndex].fullPath;
    if (selectedPath.isEmpty())
        selectedPath = host.getLoadedFilePath();
    if (selectedPath.isNotEmpty())
        json.key ("selectedFilePath").value (selectedPath);
    json.endObject();

    if (! StoreFiles::replaceWithText (getSettingsFile(), json.getText(), storeRules))
        return false;

    if (cacheWaitsForLibraries)
    {
        cacheWaitsForLibraries = false;
        saveFileCache();
    }
    return true;
}

bool Catalogue::saveFileCache() const
{
    if (cacheWaitsForLibraries)
        return false;

    storeWriter.waitUntilDone();
    const auto number = ++cacheSavesAsked;
    const bool replaced = StoreFiles::replaceWithStream (
        getCacheFile(), [this] (juce::OutputStream& out)
        {
            StoreJsonWriter json (out);
            writeFileCache (json, allFiles);
            return json.finish(); },
        storeRules);
    if (replaced)
        cacheSaveWritten (number);
    return replaced;
}

void Catalogue::saveFileCacheInBackground() const
{
    if (cacheWaitsForLibraries)
        return;

    // A copy of 100,000 records is itself a long tick: the copy of the last save is
    // brought up to date instead, unless a save still reads it or records moved.
    const auto changes = changeLog.take (savedRecordsReader, allFiles.size());
    if (savedRecords == nullptr || changes.everything || ! storeWriter.isIdle())
    {
        if (savedRecords != nullptr)
            storeWriter.releaseLater (std::move (savedRecords));
        savedRecords = std::make_shared<std::vector<MIDIFileInfo>> (allFiles);
    }
    else
    {
        for (const auto position : changes.positions)
        {
            if (position < savedRecords->size())
                (*savedRecords)[position] = allFiles[position];
            else
                savedRecords->push_back (allFiles[position]);
        }
    }

    std::shared_ptr<const std::vector<MIDIFileInfo>> records = savedRecords;
    const auto number = ++cacheSavesAsked;
    storeWriter.replaceLater (
        getCacheFile(), [records] (juce::OutputStream& out)
        {
            StoreJsonWriter json (out);
            writeFileCache (json, *records);
            return json.finish(); },
        [this, number] (bool replaced)
        {
            if (replaced)
                cacheSaveWritten (number);
        });
}

void Catalogue::waitForStoreWrites() const
{
    storeWriter.waitUntilDone();
}

bool Catalogue::saveUIState (const UIStateControls& controls) const
{
    StoreJsonWriter json;
    json.beginObject();
    json.key ("selectedLibraryIndex").value (selectedLibraryIndex);
    if (juce::isPositiveAndBelow (selectedFileIndex, (int) filteredFiles.size()))
        json.key ("selectedFilePath").value (filteredFiles[(size_t) selectedFileIndex].fullPath);
    else if (pendingSelectedPath.isNotEmpty())
        json.key ("selectedFilePath").value (pendingSelectedPath);
    json.key ("searchText").value (controls.searchText);
    json.key ("tagFilter").value (applyTagCut (controls.tagFilterText));
    json.key ("keyFilter").value (applyKeyCut (controls.keyFilterText));
    json.key ("sortOption").value (controls.sortOption);
    json.endObject();

    return StoreFiles::replaceWithText (getUIStateFile(), json.getText(), storeRules);
}

bool Catalogue::saveFavorites() const
{
    juce::StringArray paths;
    std::unordered_set<juce::String> written;
    for (auto& record : allFiles)
        if (record.favorite && written.insert (record.fullPath).second)
            paths.add (record.fullPath);

    // Stars of files that are away (an unplugged drive) or not walked yet stay in the file.
    for (auto& path : favoritesWithoutRecord)
        if (written.insert (path).second)
            paths.add (path);

    // A path holding a line break is left out of the file: its star lasts until quit.
    return StoreFiles::replaceWithText (getFavoritesFile(), StoreFiles::joinLines (paths), storeRules);
}

void Catalogue::addToRecentlyPlayed (const juce::String& fullPath)
{
    recentlyPlayed.erase (std::remove (recentlyPlayed.begin(), recentlyPlayed.end(), fullPath), recentlyPlayed.end());
    recentlyPlayed.insert (recentlyPlayed.begin(), fullPath);
    if (recentlyPlayed.size() > (size_t) maxRecentlyPlayed)
        recentlyPlayed.resize ((size_t) maxRecentlyPlayed);

    // As with the stars, a path holding a line break stays in the list until quit only.
    juce::StringArray lines;
    for (auto& path : recentlyPlayed)
        lines.add (path);
    StoreFiles::replaceWithText (getRecentlyPlayedFile(), StoreFiles::joinLines (lines), storeRules);
}

//==============================================================================
StoredControls Catalogue::readUIState()
{
    const auto& k = keys();
    StoredControls controls;
    // JUCE counts an array as an object too.
    const auto root = StoreFiles::readJson (getUIStateFile(), storeRules);
    if (root.getDynamicObject() == nullptr)
    {
        StoreFiles::keepBeforeReplacing (getUIStateFile(), storeRules);
        return controls;
    }

    if (hasMember (root, k.selectedLibraryIndex))
        selectedLibraryIndex = StoreValues::toInt (root[k.selectedLibraryIndex]);
    if (hasMember (root, k.selectedFilePath))
        pendingSelectedPath = root[k.selectedFilePath].toString();
    if (hasMember (root, k.searchText))
    {
        controls.hasSearchText = true;
        controls.searchText = root[k.searchText].toString();
    }
    if (hasMember (root, k.tagFilter))
        pendingTagFilter = root[k.tagFilter].toString();
    if (hasMember (root, k.keyFilter))
        pendingKeyFilter = applyKeyCut (root[k.keyFilter].toString());
    if (hasMember (root, k.sortOption))
    {
        controls.sortOption = StoreValues::toInt (root[k.sortOption]);
        controls.hasSortOption = controls.sortOption >= 1;
    }
    return controls;
}

void Catalogue::loadLibraries()
{
    const auto& k = keys();
    const auto settingsFile = getSettingsFile();
    const auto settings = StoreFiles::readJson (settingsFile, storeRules);
    const auto storedLibraries = settings[k.libraries];
    cacheWaitsForLibraries = false;
    if (! settings.isObject() || ! storedLibraries.isArray())
    {
        // The cache goes unread too, and is kept before it is replaced. Beside a list that
        // is there but unusable, a cache written now could not be read back either.
        StoreFiles::keepBeforeReplacing (settingsFile, storeRules);
        StoreFiles::keepBeforeReplacing (getCacheFile(), storeRules);
        struct stat info;
        cacheWaitsForLibraries = ::lstat (settingsFile.getFullPathName().toRawUTF8(), &info) == 0;
        return;
    }

    stopWalk();
    scanQueue.clear();
    clearAnalysisQueue();

    libraries.clear();
    for (auto& element : *storedLibraries.getArray())
    {
        if (! element.isObject())
            continue;

        Library library;
        library.name = element[k.name].toString();
        library.path = element[k.path].toString();
        library.enabled = StoreValues::toBool (element.getProperty (k.enabled, false));
        library.walkUnfinished = StoreValues::toBool (element[k.walkUnfinished]);
        libraries.push_back (library);
    }
    progressValid = false;
    host.libraryListContentChanged();

    allFiles.clear();
    recordsMoved();

    allFiles = readCachedRecords (getCacheFile(), storeRules);
    recordsMoved();
    progressValid = false;
    returnFreedMemory();

    for (auto& library : libraries)
    {
        const bool shared = libraryNameShared (libraries, library.name);
        library.fileCount = (int) std::count_if (allFiles.begin(), allFiles.end(), [&] (const MIDIFileInfo& record)
                                                 { return belongsToLibrary (record, library, shared); });
    }

    const auto storedSelection = settings[k.selectedFilePath].toString();
    if (pendingSelectedPath.isEmpty() && storedSelection.isNotEmpty())
        pendingSelectedPath = storedSelection;

    // Cached records stand for walks that ended; a library whose walk was cut short (a
    // quit, a kill, its folder gone for a while) is walked again, the records it has kept.
    const bool walkEvery = allFiles.empty();
    for (auto& record : allFiles)
        if (! record.analyzed)
            enqueueAnalysis (record);

    for (size_t i = 0; i < libraries.size(); ++i)
    {
        auto& library = libraries[i];
        if (! library.enabled || ! (walkEvery || library.walkUnfinished))
            continue;
        scanQueue.push_back (i);
        library.fileCount = 0;
    }

    if (! scanQueue.empty())
    {
        bool marked = false;
        for (auto position : scanQueue)
        {
            marked = marked || ! libraries[position].walkUnfinished;
            libraries[position].walkUnfinished = true;
        }
        if (marked)
            saveLibraries();
        startNextQueuedWalk();
    }

    host.filterFiles();
    host.updateFilterMenus();
    host.repaintLibraryList();
}

void Catalogue::readFavorites()
{
    const auto file = getFavoritesFile();
    if (! file.existsAsFile())
    {
        StoreFiles::keepBeforeReplacing (file, storeRules);
        return;
    }

    std::unordered_set<juce::String> favourites;
    juce::StringArray inFileOrder;
    for (auto& line : StoreFiles::readLines (file, storeRules))
        if (line.isNotEmpty() && favourites.insert (line).second)
            inFileOrder.add (line);

    std::unordered_set<juce::String> carried;
    for (size_t i = 0; i < allFiles.size(); ++i)
    {
        auto& record = allFiles[i];
        const bool favourite = favourites.count (record.fullPath) > 0;
        if (record.favorite != favourite)
            changeLog.recordChanged (i);
        record.favorite = favourite;
        if (favourite)
            carried.insert (record.fullPath);
    }

    favoritesWithoutRecord.clear();
    for (auto& path : inFileOrder)
        if (carried.count (path) == 0)
            favoritesWithoutRecord.add (path);
}

void Catalogue::readRecentlyPlayed()
{
    recentlyPlayed.clear();
    for (auto& line : StoreFiles::readLines (getRecentlyPlayedFile(), storeRules))
        if (line.isNotEmpty())
            recentlyPlayed.push_back (line);
}
} // namespace corvanta
