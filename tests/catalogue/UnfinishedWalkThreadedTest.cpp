/*
 * Cuts a library's first walk short in several ways, then restarts the catalogue and checks
 * whether the start walks again, how many distinct records it ends with, and that no file analysed
 * before is analysed again. The fixture fills a Pack folder with 60 MIDI files; quit() stands for
 * a normal exit, saving the file cache and the libraries store. For each case the store folder is
 * wiped, a fresh catalogue adds the library and the case runs. A second catalogue then lets the
 * first one's background saves land and the analysed paths are read from disk, and a third
 * catalogue acts as the next start.
 */
#include "CatalogueTestHost.h"
#include "ReadGate.h"

#include "catalogue/StoreFiles.h"

#include <functional>
#include <set>

namespace corvanta::test
{
/** A library's walk cut short one way or another, the program started again: does the start
    walk it again, and does the catalogue then hold every file, analysed ones kept? */
class UnfinishedWalkThreaded : public CatalogueTest
{
protected:
    static constexpr int packFiles = 60;
    juce::File pack = folder ("Pack");

    UnfinishedWalkThreaded() { writeMidiFiles (pack, packFiles); }

    void quit()
    {
        catalogue->saveFileCache();
        catalogue->saveLibraries();
    }

    // Steps the timer until no walk is pending and the analysis queue is empty; the 10000-step cap
    // ends the loop if a walk never finishes, leaving the checks that follow to fail.
    void drainAnalysis()
    {
        for (int i = 0; i < 10000 && (catalogue->walkPending() || ! catalogue->analysisQueue.empty()); ++i)
            timerStep();
    }

    /** The records the cache on disk holds as analysed. */
    std::set<juce::String> storedAnalysedPaths() const
    {
        std::set<juce::String> paths;
        // Without a "files" array getArray returns null and the set stays empty.
        const auto files = StoreFiles::readJson (store ("filecache.json"))["files"];
        if (auto* array = files.getArray())
            for (auto& record : *array)
                if ((bool) record["analyzed"])
                    paths.insert (record["fullPath"].toString());
        return paths;
    }

    // Matches the serialised text exactly, so it depends on the writer putting one space after the
    // colon.
    bool storedUnfinished() const { return store ("libraries.json").loadFileAsString().contains ("\"walkUnfinished\": true"); }
};

TEST_F (UnfinishedWalkThreaded, TheNextStartWalksOnlyWhatDidNotEnd)
{
    struct Case
    {
        const char* name;
        std::function<void()> run;
        bool walksAtStart;
        size_t recordsAfter;
    };

    // walksAtStart is whether loadLibraries starts a scan; recordsAfter is the expected count of
    // records, checked again without duplicates.
    const Case cases[] = {
        { "quit mid-walk", [this]
          {
              walkStep();
              walkStep();
              catalogue->analysisStep();
              // Only this case and the vanished-folder case save the libraries store while the
              // walk is unfinished; the killed cases never call quit.
              quit();
          },
          true,
          packFiles },
        { "killed mid-walk after a cache save", [this]
          {
              walkStep();
              catalogue->analysisStep();
              catalogue->saveFileCache();
          },
          true,
          packFiles },
        { "walk ended, then quit", [this]
          {
              drainAnalysis();
              // Background writes from the ended walk land before the quit saves, so the stored
              // flag is already cleared.
              catalogue->waitForStoreWrites();
              quit();
              EXPECT_FALSE (storedUnfinished());
          },
          false,
          packFiles },
        { "killed after the walk ended, before its records were saved", [this]
          {
              walkStep();
              catalogue->saveFileCache();
              walkToEnd();
              // The walk ended but only the earlier cache save ran, so the flag set when the
              // library was added is still on disk.
              EXPECT_TRUE (storedUnfinished());
          },
          true,
          packFiles },
        { "killed once the walk's records were saved", [this]
          {
              walkToEnd();
              catalogue->saveFileCache();
              // A timer step after the walk's records were saved is what writes the cleared flag,
              // which the next line checks.
              catalogue->timerStep();
              EXPECT_FALSE (storedUnfinished());
          },
          false,
          packFiles },
        { "folder vanished mid-walk, then back", [this]
          {
              auto gate = std::make_shared<ReadGate>();
              // The hook lets the gate hold the walk's thread at a file read, so the folder can be
              // moved away while the walk is under way.
              catalogue->walkReadHook = [gate] (const std::string& path)
              { gate->pass (path); };
              catalogue->libraryMenuCallback (2, 0); // walked again, now on the slow disk
              gate->allow (20);
              ASSERT_TRUE (gate->waitUntilHeld());
              const auto moved = pack.getSiblingFile ("Pack away");
              ASSERT_TRUE (pack.moveFileTo (moved));
              gate->open();
              walkToEnd();
              quit();
              // The folder is put back before the next start, which must find all 60 files again.
              ASSERT_TRUE (moved.moveFileTo (pack));
          },
          true,
          packFiles },
        { "library removed mid-walk", [this]
          {
              walkStep();
              catalogue->libraryMenuCallback (4, 0);
              quit();
          },
          false,
          0 },
        { "library refreshed after its walk", [this]
          {
              drainAnalysis();
              catalogue->waitForStoreWrites();
              catalogue->timerStep();
              catalogue->libraryMenuCallback (2, 0);
              walkStep();
              quit();
          },
          true,
          packFiles },
        { "a disabled library's unfinished walk waits until it is enabled", [this]
          {
              walkStep();
              catalogue->libraryMenuCallback (3, 0);
              quit();
          },
          false,
          25 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty store folder, so no case sees stores left by an earlier
        // one.
        ASSERT_TRUE (home.storeFolder().deleteRecursively());
        makeCatalogue();
        analysed.clear();
        catalogue->addLibraryFolder (pack);
        // The flag reaches disk when the library is added, so a kill at any later point leaves it
        // set.
        EXPECT_TRUE (storedUnfinished()) << "on disk before the walk could be cut short";
        c.run();
        makeCatalogue(); // the old one's background saves land, as they would before a kill
        const auto analysedBefore = storedAnalysedPaths();

        // This catalogue is the next start; analysed is cleared so only analysis during that start
        // counts.
        makeCatalogue();
        analysed.clear();
        catalogue->loadLibraries();
        EXPECT_EQ (catalogue->isScanning, c.walksAtStart);
        drainAnalysis();

        std::set<juce::String> unique;
        for (auto& record : catalogue->allFiles)
            unique.insert (record.fullPath);
        EXPECT_EQ (catalogue->allFiles.size(), c.recordsAfter);
        EXPECT_EQ (unique.size(), c.recordsAfter);
        for (auto& path : analysed)
            EXPECT_EQ (analysedBefore.count (path), 0u) << "analysed again: " << path;
        // A disabled library is not walked at start, so its flag is not expected to clear.
        if (c.recordsAfter > 0 && catalogue->libraries[0].enabled)
        {
            // The stores are written in the background; waiting and then stepping the timer is
            // what puts the cleared flag on disk.
            catalogue->waitForStoreWrites();
            catalogue->timerStep();
            EXPECT_FALSE (storedUnfinished()) << "the walk at start ended";
        }
    }
}
} // namespace corvanta::test
