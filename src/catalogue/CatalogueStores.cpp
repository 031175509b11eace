#include "analysis/FileNameKey.h"
#include "analysis/FileNameTags.h"
#include "catalogue/Catalogue.h"
#include "catalogue/FilterTextCuts.h"
#include "catalogue/LibraryMembership.h"
#include "catalogue/LibraryWalker.h"
#include "catalogue/StoreFiles.h"
#include "catalogue/StoreJsonWriter.h"

#include <unordered_set>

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

    /** Records loaded from the cache repeat the same few library names, instruments, moods
        and tags thousands of times; one shared copy of each keeps a large catalogue small. */
    class StringPool
    {
    public:
        juce::String get (const juce::String& text)
        {
            if (text.isEmpty())
                return {};
            return *pool.insert (text).first;
        }

    private:
        std::unordered_set<juce::String> pool;
    };

    /** A path read from a store is used only when it is absolute: JUCE would otherwise take
        it relative to whatever the working folder is. */
    juce::File absoluteFile (const juce::String& path)
    {
        return path.startsWithChar ('/') ? juce::File (path) : juce::File();
    }

    bool hasMember (const juce::var& object, const char* name)
    {
        auto* dynamicObject = object.getDynamicObject();
        return dynamicObject != nullptr && dynamicObject->hasProperty (name);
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
        json.endObject();
    }
    json.endArray();

    auto selectedPath = host.getLoadedFilePath();
    if (selectedPath.isEmpty() && juce::isPositiveAndBelow (selectedFileIndex, (int) filteredFiles.size()))
        selectedPath = filteredFiles[(size_t) selectedFileIndex].fullPath;
    if (selectedPath.isNotEmpty())
        json.key ("selectedFilePath").value (selectedPath);
    json.endObject();

    return StoreFiles::replaceWithText (getSettingsFile(), json.getText());
}

bool Catalogue::saveFileCache() const
{
    StoreJsonWriter json;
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

    return StoreFiles::replaceWithText (getCacheFile(), json.getText());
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

    return StoreFiles::replaceWithText (getUIStateFile(), json.getText());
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

    return StoreFiles::replaceWithText (getFavoritesFile(), StoreFiles::joinLines (paths));
}

void Catalogue::addToRecentlyPlayed (const juce::String& fullPath)
{
    recentlyPlayed.erase (std::remove (recentlyPlayed.begin(), recentlyPlayed.end(), fullPath), recentlyPlayed.end());
    recentlyPlayed.insert (recentlyPlayed.begin(), fullPath);
    if (recentlyPlayed.size() > (size_t) maxRecentlyPlayed)
        recentlyPlayed.resize ((size_t) maxRecentlyPlayed);

    juce::StringArray lines;
    for (auto& path : recentlyPlayed)
        lines.add (path);
    StoreFiles::replaceWithText (getRecentlyPlayedFile(), StoreFiles::joinLines (lines));
}

//==============================================================================
StoredControls Catalogue::readUIState()
{
    StoredControls controls;
    const auto root = StoreFiles::readJson (getUIStateFile());
    if (! root.isObject())
        return controls;

    if (hasMember (root, "selectedLibraryIndex"))
        selectedLibraryIndex = (int) root["selectedLibraryIndex"];
    if (hasMember (root, "selectedFilePath"))
        pendingSelectedPath = root["selectedFilePath"].toString();
    if (hasMember (root, "searchText"))
    {
        controls.hasSearchText = true;
        controls.searchText = root["searchText"].toString();
    }
    if (hasMember (root, "tagFilter"))
        pendingTagFilter = root["tagFilter"].toString();
    if (hasMember (root, "keyFilter"))
        pendingKeyFilter = applyKeyCut (root["keyFilter"].toString());
    if (hasMember (root, "sortOption"))
    {
        controls.sortOption = (int) root["sortOption"];
        controls.hasSortOption = controls.sortOption >= 1;
    }
    return controls;
}

void Catalogue::loadLibraries()
{
    const auto settings = StoreFiles::readJson (getSettingsFile());
    const auto storedLibraries = settings["libraries"];
    if (! settings.isObject() || ! storedLibraries.isArray())
        return;

    stopWalk();
    scanQueue.clear();
    clearAnalysisQueue();

    libraries.clear();
    for (auto& element : *storedLibraries.getArray())
    {
        if (! element.isObject())
            continue;

        Library library;
        library.name = element["name"].toString();
        library.path = element["path"].toString();
        library.enabled = (bool) element.getProperty ("enabled", false);
        libraries.push_back (library);
    }
    progressValid = false;
    host.libraryListContentChanged();

    allFiles.clear();
    recordsMoved();

    const auto cache = StoreFiles::readJson (getCacheFile());
    const auto storedFiles = cache["files"];
    if (cache.isObject() && storedFiles.isArray())
    {
        StringPool pool;
        allFiles.reserve ((size_t) storedFiles.size());

        for (auto& element : *storedFiles.getArray())
        {
            if (! element.isObject())
                continue;

            MIDIFileInfo record;
            record.fullPath = element["fullPath"].toString();
            if (! absoluteFile (record.fullPath).existsAsFile())
                continue;

            record.fileName = element["fileName"].toString();
            record.libraryName = pool.get (element["libraryName"].toString());
            record.key = pool.get (element["key"].toString());
            record.relativeKey = pool.get (element["relativeKey"].toString());
            record.duration = (double) element["duration"];
            record.durationBeats = (double) element["durationBeats"];
            record.bpm = (double) element["bpm"];
            record.fileSize = (juce::int64) element["fileSize"];
            record.instrument = pool.get (element["instrument"].toString());
            record.mood = pool.get (element["mood"].toString());
            record.analyzed = (bool) element["analyzed"];
            record.containsChords = (bool) element["containsChords"];
            record.containsSingleNotes = (bool) element["containsSingleNotes"];

            if (record.key.isEmpty() || record.key == "---")
            {
                const auto nameKey = extractKeyFromFilename (record.fileName);
                if (nameKey.isNotEmpty())
                    record.key = pool.get (nameKey);
            }

            for (auto& tag : extractTagsFromFilename (record.fileName))
                record.tags.add (pool.get (tag));
            record.tags.minimiseStorageOverheads();

            allFiles.push_back (std::move (record));
        }
        allFiles.shrink_to_fit();
    }
    recordsMoved();
    progressValid = false;

    for (auto& library : libraries)
        library.fileCount = (int) std::count_if (allFiles.begin(), allFiles.end(), [&] (const MIDIFileInfo& record)
                                                 { return belongsToLibrary (record, library); });

    const auto storedSelection = settings["selectedFilePath"].toString();
    if (pendingSelectedPath.isEmpty() && storedSelection.isNotEmpty())
        pendingSelectedPath = storedSelection;

    if (allFiles.empty())
    {
        for (size_t i = 0; i < libraries.size(); ++i)
            if (libraries[i].enabled)
                scanQueue.push_back (i);
        if (! scanQueue.empty())
            startNextQueuedWalk();
    }
    else
    {
        for (auto& record : allFiles)
            if (! record.analyzed)
                enqueueAnalysis (record);
    }

    host.filterFiles();
    host.updateFilterMenus();
    host.repaintLibraryList();
}

void Catalogue::readFavorites()
{
    const auto file = getFavoritesFile();
    if (! file.existsAsFile())
        return;

    std::unordered_set<juce::String> favourites;
    juce::StringArray inFileOrder;
    for (auto& line : StoreFiles::readLines (file))
        if (line.isNotEmpty() && favourites.insert (line).second)
            inFileOrder.add (line);

    std::unordered_set<juce::String> carried;
    for (auto& record : allFiles)
    {
        record.favorite = favourites.count (record.fullPath) > 0;
        if (record.favorite)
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
    for (auto& line : StoreFiles::readLines (getRecentlyPlayedFile()))
        if (line.isNotEmpty())
            recentlyPlayed.push_back (line);
}
} // namespace corvanta
