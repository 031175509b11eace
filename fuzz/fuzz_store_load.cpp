#include "catalogue/Catalogue.h"
#include "catalogue/FilterTextCuts.h"
#include "catalogue/StoreJsonReader.h"
#include "catalogue/Utf8Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// One input holds the five stores, in this order, separated by lines "%%": libraries.json,
// filecache.json, uistate.json, favorites.txt, recently_played.txt; a missing part is a
// missing store. "$DIR" stands for a folder that holds a.mid, b.mid, Café.mid, 日本.mid and
// sub/c.mid.
//
// The stores are loaded and saved as the program does at start and while it runs, then
// loaded and saved again: the second saves must give the first saves' bytes exactly, every
// saved store must be UTF-8, and a store that was not wholly read must have been kept, byte
// for byte, beside the new one.
namespace
{
using namespace corvanta;

constexpr const char* storeNames[] = { "libraries.json", "filecache.json", "uistate.json", "favorites.txt", "recently_played.txt" };
constexpr size_t storeCount = sizeof (storeNames) / sizeof (storeNames[0]);

class QuietHost : public CatalogueHost
{
public:
    juce::String getLoadedFilePath() const override { return {}; }
    void sortFiles() override {}
    void filterFiles() override {}
    void updateFilterMenus() override {}
    void libraryListContentChanged() override {}
    void repaintLibraryList() override {}
    void repaintFileList() override {}
    void selectRowForWalk (int) override {}
    void revealFolder (const juce::File&) override {}
};

std::string homeFolder, musicFolder;

void removeHome() { juce::File (homeFolder).deleteRecursively(); }

juce::File storeFolder() { return Catalogue::getStoreFolder(); }

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! file.existsAsFile() || ! file.loadFileAsData (block))
        return {};
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    if (auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb"))
    {
        std::fwrite (bytes.data(), 1, bytes.size(), out);
        std::fclose (out);
    }
}

std::vector<std::string> splitStores (const std::string& input)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() + 1 < storeCount)
    {
        const auto end = input.find ("\n%%\n", start);
        if (end == std::string::npos)
            break;
        parts.push_back (input.substr (start, end - start));
        start = end + 4;
    }
    parts.push_back (input.substr (start));
    return parts;
}

std::string withFolder (std::string text)
{
    for (size_t at; (at = text.find ("$DIR")) != std::string::npos;)
        text.replace (at, 4, musicFolder);
    return text;
}

/** One start of the program and the saves of its run. */
std::map<std::string, std::string> loadAndSave()
{
    QuietHost host;
    Catalogue catalogue (host);
    catalogue.analyzer = [] (MIDIFileInfo& record, const std::atomic<bool>&)
    {
        record.analyzed = true;
        return AnalysisResult::analysed;
    };

    const auto stored = catalogue.readUIState();
    catalogue.loadLibraries();
    catalogue.readFavorites();
    catalogue.readRecentlyPlayed();

    // What the editor's boxes would show: the search text, the pending tag filter, and the
    // pending key as a menu item with its count (no menu item can be a key the cut changes).
    UIStateControls controls;
    controls.searchText = stored.searchText;
    controls.tagFilterText = catalogue.pendingTagFilter;
    const auto& key = catalogue.pendingKeyFilter;
    controls.keyFilterText = applyKeyCut (key) == key ? key + " (1)" : juce::String();
    controls.sortOption = stored.hasSortOption && stored.sortOption <= 3 ? stored.sortOption : 0;

    catalogue.saveUIState (controls);
    catalogue.saveFileCache();
    catalogue.saveLibraries();
    catalogue.saveFavorites();
    catalogue.addToRecentlyPlayed (juce::String (musicFolder) + "/a.mid");

    std::map<std::string, std::string> saved;
    for (auto* name : storeNames)
        saved[name] = bytesOf (storeFolder().getChildFile (name));
    return saved;
}

bool isWholeStore (const std::string& name, const std::string& bytes)
{
    const size_t start = bytes.compare (0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
    if (! Utf8Text::isValid (bytes.data() + start, bytes.size() - start))
        return false;
    juce::var parsed;
    return name.find (".json") == std::string::npos || StoreJsonReader::parse (std::string_view (bytes).substr (start), parsed);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // In memory where there is a tmpfs: every save renames a file, which costs a disk flush.
    char inMemory[] = "/dev/shm/corvanta-fuzz-store-XXXXXX";
    char onDisk[] = "/tmp/corvanta-fuzz-store-XXXXXX";
    const char* home = mkdtemp (inMemory);
    if (home == nullptr)
        home = mkdtemp (onDisk);
    if (home == nullptr)
        std::abort();
    homeFolder = home;
    std::atexit (removeHome);
    setenv ("HOME", home, 1);
    const std::string config = std::string (home) + "/.config";
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    juce::File (config).createDirectory();

    musicFolder = std::string (home) + "/music";
    juce::File music (musicFolder);
    music.getChildFile ("sub").createDirectory();
    for (auto* name : { "a.mid", "b.mid", "sub/c.mid", "Caf\xc3\xa9.mid", "\xe6\x97\xa5\xe6\x9c\xac.mid" })
        writeBytes (music.getChildFile (juce::String::fromUTF8 (name)), "MThd");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto parts = splitStores (std::string (reinterpret_cast<const char*> (data), size));

    storeFolder().deleteRecursively();
    storeFolder().createDirectory();
    std::vector<std::string> written (storeCount);
    for (size_t i = 0; i < parts.size(); ++i)
    {
        written[i] = withFolder (parts[i]);
        writeBytes (storeFolder().getChildFile (storeNames[i]), written[i]);
    }

    const auto first = loadAndSave();
    for (size_t i = 0; i < storeCount; ++i)
    {
        const auto& bytes = first.at (storeNames[i]);
        if (! Utf8Text::isValid (bytes.data(), bytes.size()))
            std::abort();

        const auto copy = storeFolder().getChildFile (juce::String (storeNames[i]) + ".bak");
        if (copy.existsAsFile() && bytesOf (copy) != written[i])
            std::abort();
        if (i < parts.size() && ! written[i].empty() && ! isWholeStore (storeNames[i], written[i]) && ! copy.existsAsFile())
            std::abort();
    }

    if (loadAndSave() != first)
        std::abort();
    return 0;
}
