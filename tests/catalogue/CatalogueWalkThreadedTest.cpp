#include "CatalogueTestHost.h"
#include "ReadGate.h"

#include "catalogue/LibraryWalkWorker.h"
#include "catalogue/LibraryWalker.h"

#include <cstdio>

namespace corvanta::test
{
namespace
{
    /** The files a walk of folder finds, in its order, walked here on this thread. */
    std::vector<juce::String> walkOrderOf (const juce::File& folder)
    {
        std::vector<juce::String> paths;
        LibraryWalker walker (folder);
        std::string path;
        for (;;)
        {
            int budget = 1000000;
            if (walker.next (path, budget) != LibraryWalker::Outcome::found)
                break;
            paths.push_back (juce::String::fromUTF8 (path.data(), (int) path.size()));
        }
        return paths;
    }

    /** The walk's order, as the analysis queue keeps it: the walk's end sorts the records. */
    std::vector<juce::String> queuedPaths (const Catalogue& catalogue)
    {
        std::vector<juce::String> paths;
        for (auto& entry : catalogue.analysisQueue)
            paths.push_back (entry.fullPath);
        return paths;
    }
} // namespace

class CatalogueWalkThreaded : public CatalogueTest
{
protected:
    std::shared_ptr<ReadGate> gate = std::make_shared<ReadGate>();

    void slowDisk()
    {
        catalogue->walkReadHook = [held = gate] (const std::string& path)
        { held->pass (path); };
    }

    /** A pack of 60 files in three folders. */
    juce::File pack()
    {
        auto dir = folder ("Pack");
        writeMidiFiles (dir, 20, "A");
        writeMidiFiles (dir.getChildFile ("sub"), 20, "B");
        writeMidiFiles (dir.getChildFile ("sub/deeper"), 20, "C");
        return dir;
    }
};

TEST_F (CatalogueWalkThreaded, TicksReturnWhileAReadIsHeldAndEveryFileComesInWalkOrder)
{
    const auto dir = pack();
    const auto expected = walkOrderOf (dir);
    ASSERT_EQ (expected.size(), 60u);

    slowDisk();
    GateOpener opener (gate);
    catalogue->addLibraryFolder (dir);

    // Read by read, a tick after each: a tick takes what was found, never waits for more.
    size_t before = 0;
    int ticks = 0;
    while (catalogue->isScanning && ticks < 1000)
    {
        // Until a read is held again, or the walk's thread is done with reading.
        for (int i = 0; i < 2000 && ! gate->isHeld() && ! catalogue->waitForWalkStep (5); ++i)
        {
        }
        catalogue->walkStep();
        ++ticks;
        ASSERT_FALSE (gate->isOpen()) << "a tick waited for the disk";
        EXPECT_LE (catalogue->allFiles.size() - before, (size_t) Catalogue::filesPerWalkStep);
        before = catalogue->allFiles.size();
        if (ticks % 3 == 0)
            gate->allow (7);
    }

    EXPECT_FALSE (catalogue->isScanning);
    EXPECT_EQ (queuedPaths (*catalogue), expected);
    EXPECT_EQ (catalogue->libraries[0].fileCount, 60);
    EXPECT_EQ (catalogue->analysisQueue.size(), 60u);
}

TEST_F (CatalogueWalkThreaded, ATickWithNothingFoundYetOnlyRepaints)
{
    slowDisk();
    GateOpener opener (gate);
    catalogue->addLibraryFolder (pack());
    ASSERT_TRUE (gate->waitUntilHeld());

    host.calls.clear();
    for (int i = 0; i < 5; ++i)
        catalogue->timerStep();
    EXPECT_FALSE (gate->isOpen());
    EXPECT_TRUE (catalogue->isScanning);
    EXPECT_TRUE (catalogue->walkPending());
    EXPECT_TRUE (catalogue->allFiles.empty());
    EXPECT_EQ (host.calls, std::vector<std::string> (5, "repaintLibraries"));
    gate->open();
}

TEST_F (CatalogueWalkThreaded, TheWorkerPausesWhenItsLookAheadIsFull)
{
    auto dir = folder ("Big");
    const int files = (int) LibraryWalkWorker::lookAhead + 500;
    for (int i = 0; i < files; ++i)
        if (auto* made = std::fopen (dir.getChildFile ("f" + juce::String (i) + ".mid").getFullPathName().toRawUTF8(), "w"))
            std::fclose (made);

    slowDisk();
    gate->open();
    catalogue->addLibraryFolder (dir);
    ASSERT_TRUE (catalogue->waitForWalkStep (10000));

    // Held at the look-ahead: entries past it are not read until the ticks take some.
    juce::Thread::sleep (200);
    const auto readsAtRest = gate->readsPassed();
    EXPECT_LT (readsAtRest, files);
    juce::Thread::sleep (100);
    EXPECT_EQ (gate->readsPassed(), readsAtRest);

    walkToEnd (100000);
    EXPECT_EQ (catalogue->allFiles.size(), (size_t) files);
}

TEST_F (CatalogueWalkThreaded, AFolderThatVanishesWhileItIsWalkedEndsTheWalkUnfinished)
{
    const auto dir = pack();
    slowDisk();
    catalogue->addLibraryFolder (dir);
    gate->allow (30);
    ASSERT_TRUE (gate->waitUntilHeld());

    const auto moved = dir.getSiblingFile ("Pack moved");
    ASSERT_TRUE (dir.moveFileTo (moved));
    gate->open();
    walkToEnd();

    EXPECT_LT (catalogue->allFiles.size(), 60u);
    EXPECT_FALSE (catalogue->libraries[0].scanning);
    EXPECT_TRUE (catalogue->libraries[0].walkUnfinished);
    EXPECT_TRUE (store ("libraries.json").loadFileAsString().contains ("\"walkUnfinished\": true"));
    ASSERT_TRUE (moved.moveFileTo (dir));
}

TEST_F (CatalogueWalkThreaded, QuitWithTheWorkerHeldOnAReadReturns)
{
    const auto dir = pack();
    slowDisk();
    {
        GateOpener opener (gate);
        catalogue->addLibraryFolder (dir);
        ASSERT_TRUE (gate->waitUntilHeld());

        // A read on a dead share never returns: the catalogue goes without it.
        catalogue->saveFileCache();
        catalogue->saveLibraries();
        catalogue.reset();
        EXPECT_FALSE (gate->isOpen()) << "quit waited for the held read";
    }
    EXPECT_TRUE (store ("libraries.json").loadFileAsString().contains ("\"walkUnfinished\": true"));

    // The left worker owns what it uses, the gate included, and lets go once it ends.
    std::weak_ptr<ReadGate> watched = gate;
    gate->open();
    gate.reset();
    for (int i = 0; i < 1000 && ! watched.expired(); ++i)
        juce::Thread::sleep (10);
    EXPECT_TRUE (watched.expired());
    makeCatalogue();
}

TEST_F (CatalogueWalkThreaded, ANewerWalkOfTheLibraryWinsOverTheOlder)
{
    const auto dir = pack();
    slowDisk();
    GateOpener opener (gate);
    catalogue->addLibraryFolder (dir);
    gate->allow (10);
    ASSERT_TRUE (gate->waitUntilHeld());
    catalogue->walkStep();
    ASSERT_FALSE (catalogue->allFiles.empty());

    // Refresh during its walk: the old walk's finds are dropped, the new walk's counted once.
    catalogue->walkReadHook = {};
    catalogue->libraryMenuCallback (2, 0);
    EXPECT_TRUE (catalogue->allFiles.empty());
    walkToEnd();
    EXPECT_EQ (queuedPaths (*catalogue), walkOrderOf (dir));
    EXPECT_EQ (catalogue->libraries[0].fileCount, 60);
    gate->open();
}
} // namespace corvanta::test
