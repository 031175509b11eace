#pragma once

#include "catalogue/Catalogue.h"
#include "fixtures/MidiFixture.h"
#include "fixtures/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace corvanta::test
{
/** Stands in for the editor: records what the catalogue asked of it, and sorts and filters
    through the catalogue the way the editor does. */
class RecordingHost : public CatalogueHost
{
public:
    Catalogue* catalogue = nullptr;
    juce::String loadedPath;
    int sortId = 3;
    bool sortAscending = true;
    bool fileLoaded = false;
    FilterSettings settings;
    std::vector<std::string> calls;

    juce::String getLoadedFilePath() const override { return loadedPath; }

    void sortFiles() override
    {
        calls.push_back ("sort");
        catalogue->sortFiles (sortId, sortAscending);
    }

    void filterFiles() override
    {
        calls.push_back ("filter");
        catalogue->filterFiles (settings, fileLoaded);
    }

    void updateFilterMenus() override { calls.push_back ("menus"); }
    void libraryListContentChanged() override { calls.push_back ("content"); }
    void repaintLibraryList() override { calls.push_back ("repaintLibraries"); }
    void repaintFileList() override { calls.push_back ("repaintFiles"); }
    void selectRowForWalk (int row) override { calls.push_back ("select " + std::to_string (row)); }
    void revealFolder (const juce::File& folder) override { calls.push_back ("reveal " + folder.getFullPathName().toStdString()); }

    int count (const std::string& call) const { return (int) std::count (calls.begin(), calls.end(), call); }
};

/** A catalogue in a fresh home folder, with an analysis that only marks records analysed
    (1 second long) and remembers what it analysed, plus helpers for library folders. */
class CatalogueTest : public ::testing::Test
{
protected:
    TempHome home;
    RecordingHost host;
    std::unique_ptr<Catalogue> catalogue;
    std::vector<juce::String> analysed;

    CatalogueTest() { makeCatalogue(); }

    void makeCatalogue()
    {
        catalogue = std::make_unique<Catalogue> (host);
        host.catalogue = catalogue.get();
        catalogue->analyzer = [this] (MIDIFileInfo& record, const std::atomic<bool>&)
        {
            analysed.push_back (record.fullPath);
            record.analyzed = true;
            record.duration = 1.0;
            return AnalysisResult::analysed;
        };
    }

    juce::File folder (const juce::String& relativePath) const
    {
        auto dir = home.folder().getChildFile ("music").getChildFile (relativePath);
        dir.createDirectory();
        return dir;
    }

    static void writeMidiFiles (const juce::File& dir, int count, const juce::String& prefix = "Loop")
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (MidiFixture::writeMelody (dir.getChildFile (prefix + juce::String (i).paddedLeft ('0', 3) + ".mid"), { 60, 64, 67 }));
    }

    struct LibraryFolder
    {
        const char* folder;
        int files;
        const char* prefix;
    };

    /** Makes each folder with its MIDI files and adds it as a library, in order. */
    std::vector<juce::File> addLibraries (std::initializer_list<LibraryFolder> wanted)
    {
        std::vector<juce::File> folders;
        for (auto& entry : wanted)
        {
            folders.push_back (folder (entry.folder));
            writeMidiFiles (folders.back(), entry.files, entry.prefix);
        }
        for (auto& dir : folders)
            catalogue->addLibraryFolder (dir);
        return folders;
    }

    /** One walk step once the walk's thread has its 25 files, or its end, waiting: what a
        step takes then does not hang on how fast that thread was scheduled. */
    void walkStep()
    {
        EXPECT_TRUE (catalogue->waitForWalkStep (10000)) << "the walk's thread found nothing for 10 s";
        catalogue->walkStep();
    }

    void timerStep()
    {
        EXPECT_TRUE (catalogue->waitForWalkStep (10000)) << "the walk's thread found nothing for 10 s";
        catalogue->timerStep();
    }

    void walkToEnd (int maxSteps = 10000)
    {
        for (int i = 0; i < maxSteps && catalogue->isScanning; ++i)
            walkStep();
        ASSERT_FALSE (catalogue->isScanning);
    }

    juce::File store (const char* name) const { return home.storeFolder().getChildFile (name); }

    void writeStore (const char* name, const juce::String& text) const
    {
        home.storeFolder().createDirectory();
        ASSERT_TRUE (store (name).replaceWithText (text));
    }
};

/** Root ignores file permissions; while one of these lives, a test run as root acts as the
    unprivileged user "nobody", so a locked folder stops it as it stops a user. */
struct ActingAsUser
{
    ActingAsUser()
    {
        if (geteuid() == 0)
            dropped = seteuid (65534) == 0;
    }
    ~ActingAsUser()
    {
        if (dropped)
            (void) seteuid (0);
    }
    ActingAsUser (const ActingAsUser&) = delete;
    ActingAsUser& operator= (const ActingAsUser&) = delete;

    bool dropped = false;
};
} // namespace corvanta::test
