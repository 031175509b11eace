/*
 * Tests the catalogue's library walk and its analysis queue by driving both by hand through the
 * CatalogueTest fixture. Each walkStep or timerStep first waits for the walk's thread and then
 * runs one step, and analysisStep works through the queue. The RecordingHost logs every callback
 * the catalogue makes, so tests check the order and count of sort, filter, menu and repaint calls
 * along with the records, libraries and store files. Each test builds real folders under the
 * temporary home, adds them as libraries and usually walks to the end before checking. Analysis
 * uses the fixture's stub unless a test swaps in its own analyzer.
 */
#include "CatalogueTestHost.h"

#include "analysis/NoteAnalysis.h"
#include "catalogue/LibraryMembership.h"
#include "catalogue/StoreFiles.h"

#include <cstdio>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace corvanta::test
{
namespace
{
    juce::String pathOf (const juce::File& file) { return file.getFullPathName(); }

    // Collects full paths into a set so that tests compare what was found whatever the walk's
    // order; a path found twice would appear only once here.
    std::set<juce::String> pathsOf (const std::vector<MIDIFileInfo>& records)
    {
        std::set<juce::String> paths;
        for (auto& record : records)
            paths.insert (record.fullPath);
        return paths;
    }
} // namespace

using CatalogueWalk = CatalogueTest;

TEST_F (CatalogueWalk, SixtyFilesAreWalkedInStepsOf25_25And10)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 60);

    catalogue->addLibraryFolder (pack);
    ASSERT_EQ (catalogue->libraries.size(), 1u);
    EXPECT_EQ (catalogue->libraries[0].name, "Pack");
    EXPECT_TRUE (catalogue->libraries[0].enabled);
    EXPECT_TRUE (catalogue->libraries[0].scanning);
    EXPECT_TRUE (store ("libraries.json").existsAsFile());
    ASSERT_TRUE (catalogue->isScanning);

    // Each step adds at most 25 records, so the running totals after three steps are 25, 50 and
    // then 60 once the last 10 arrive. Each step filters once and ends by repainting the library
    // list.
    const std::vector<size_t> expected { 25, 50, 60 };
    for (auto records : expected)
    {
        host.calls.clear();
        walkStep();
        ASSERT_EQ (catalogue->allFiles.size(), records);
        EXPECT_EQ (catalogue->libraries[0].fileCount, (int) records);
        ASSERT_EQ (host.count ("filter"), 1);
        EXPECT_EQ (host.calls.back(), "repaintLibraries");
    }

    // The walk ended with the third step: across all three steps sort ran exactly once, and all 60
    // records now wait in the analysis queue.
    EXPECT_FALSE (catalogue->isScanning);
    EXPECT_FALSE (catalogue->libraries[0].scanning);
    EXPECT_EQ (host.count ("sort"), 1);
    EXPECT_EQ (catalogue->analysisQueue.size(), 60u);
    EXPECT_EQ (catalogue->filteredFiles.size(), 60u);

    const auto& record = catalogue->allFiles.front();
    EXPECT_EQ (record.libraryName, "Pack");
    // A name like "Loop000.mid" carries no key, so the record holds "---" until it is analysed.
    EXPECT_EQ (record.key, "---");
    EXPECT_TRUE (record.fileName.endsWith (".mid"));
    EXPECT_TRUE (belongsToLibrary (record, catalogue->libraries[0], catalogue->libraries));
}

TEST_F (CatalogueWalk, WalkingCataloguedFilesCreatesNothingButCountsThemTowardsTheStep)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 60);
    catalogue->addLibraryFolder (pack);
    walkToEnd();

    // Adding the catalogued folder again starts a new walk from a file count of 0. Records already
    // held are not created twice but still count towards each step's 25, so the first step reports
    // 25 and the end reports 60 with still only 60 records.
    catalogue->addLibraryFolder (pack);
    ASSERT_TRUE (catalogue->isScanning);
    EXPECT_EQ (catalogue->libraries[0].fileCount, 0);

    walkStep();
    EXPECT_TRUE (catalogue->isScanning);
    EXPECT_EQ (catalogue->libraries[0].fileCount, 25);
    walkToEnd();
    EXPECT_EQ (catalogue->allFiles.size(), 60u);
    EXPECT_EQ (catalogue->libraries[0].fileCount, 60);
}

TEST_F (CatalogueWalk, MidiExtensionsInAnyCaseHiddenFilesAndSubfoldersAreFound)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack.getChildFile ("deep/deeper"), 1, "Sub");
    ASSERT_TRUE (MidiFixture::writeMelody (pack.getChildFile ("UPPER.MID"), { 60 }));
    ASSERT_TRUE (MidiFixture::writeMelody (pack.getChildFile ("long.Midi"), { 60 }));
    ASSERT_TRUE (MidiFixture::writeMelody (pack.getChildFile (".hidden.mid"), { 60 }));
    ASSERT_TRUE (pack.getChildFile ("notes.txt").replaceWithText ("x"));
    ASSERT_TRUE (pack.getChildFile ("fake.mid.txt").replaceWithText ("x"));

    catalogue->addLibraryFolder (pack);
    walkToEnd();

    std::set<juce::String> names;
    for (auto& record : catalogue->allFiles)
        names.insert (record.fileName);
    // The extension match ignores case and reaches any depth and dot-files, while "notes.txt" and
    // "fake.mid.txt" are expected to be left out.
    EXPECT_EQ (names, (std::set<juce::String> { "Sub000.mid", "UPPER.MID", "long.Midi", ".hidden.mid" }));
}

TEST_F (CatalogueWalk, KeyAndTagsComeFromTheFileName)
{
    auto pack = folder ("Pack");
    ASSERT_TRUE (MidiFixture::writeMelody (pack.getChildFile ("Bass_Am_120.mid"), { 57 }));
    catalogue->addLibraryFolder (pack);
    walkToEnd();

    ASSERT_EQ (catalogue->allFiles.size(), 1u);
    // "Bass_Am_120" yields the key "A Minor" and the tag "120 BPM" at walk time, before any
    // analysis has run.
    EXPECT_EQ (catalogue->allFiles[0].key, "A Minor");
    EXPECT_TRUE (catalogue->allFiles[0].tags.contains ("120 BPM"));
}

TEST_F (CatalogueWalk, QueuedWalksRunOneAfterTheOtherAndSortOnlyAtTheEnd)
{
    addLibraries ({ { "First", 30, "A" }, { "Second", 5, "B" } });
    ASSERT_EQ (catalogue->libraries.size(), 2u);
    // The first library starts walking at once, so only the second, index 1, waits in scanQueue.
    EXPECT_EQ (catalogue->scanQueue, (std::vector<size_t> { 1 }));
    EXPECT_TRUE (catalogue->libraries[1].scanning);

    // Asking again for the queued or the running library adds nothing.
    catalogue->scanLibrary (1);
    catalogue->scanLibrary (0);
    EXPECT_EQ (catalogue->scanQueue, (std::vector<size_t> { 1 }));
    EXPECT_EQ (catalogue->scanningLibraryIndex, 0u);

    // The 30 files of the first library take two steps (25, then 5), after which the walk has
    // moved on to library 1 without sorting; the single sort comes only when the whole queue is
    // done.
    host.calls.clear();
    walkStep();
    walkStep();
    EXPECT_EQ (catalogue->scanningLibraryIndex, 1u);
    EXPECT_FALSE (catalogue->libraries[0].scanning);
    EXPECT_EQ (host.count ("sort"), 0);

    walkToEnd();
    EXPECT_EQ (host.count ("sort"), 1);
    EXPECT_EQ (catalogue->libraries[0].fileCount, 30);
    EXPECT_EQ (catalogue->libraries[1].fileCount, 5);
    EXPECT_FALSE (catalogue->libraries[1].scanning);
}

TEST_F (CatalogueWalk, MissingFoldersAreNotWalkedAndQueuedOnesAreSkipped)
{
    auto first = folder ("First");
    auto gone = folder ("Gone");
    auto third = folder ("Third");
    writeMidiFiles (first, 1, "A");
    writeMidiFiles (third, 1, "C");

    catalogue->addLibraryFolder (first);
    catalogue->addLibraryFolder (gone);
    catalogue->addLibraryFolder (third);
    EXPECT_EQ (catalogue->scanQueue, (std::vector<size_t> { 1, 2 }));
    // The folder is deleted after it was queued, so when its turn comes the walk finds it missing,
    // skips it and leaves its file count at 0.
    ASSERT_TRUE (gone.deleteRecursively());

    walkToEnd();
    EXPECT_FALSE (catalogue->libraries[1].scanning);
    EXPECT_EQ (catalogue->libraries[1].fileCount, 0);
    EXPECT_EQ (catalogue->libraries[2].fileCount, 1);

    // Asking to scan a missing folder later neither starts a walk nor marks the library as
    // scanning.
    catalogue->scanLibrary (1);
    EXPECT_FALSE (catalogue->isScanning);
    EXPECT_FALSE (catalogue->libraries[1].scanning);
}

TEST_F (CatalogueWalk, FolderVanishingDuringItsWalkEndsTheWalk)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 40);
    catalogue->addLibraryFolder (pack);
    // One step takes 25 of the 40 files; deleting the folder then must end the walk instead of
    // leaving it running.
    walkStep();
    ASSERT_TRUE (pack.deleteRecursively());
    walkToEnd();
    EXPECT_FALSE (catalogue->libraries[0].scanning);
}

TEST_F (CatalogueWalk, SymbolicLinksAreFollowedButNotRoundACycle)
{
    auto pack = folder ("Pack");
    auto outside = folder ("Outside");
    writeMidiFiles (pack, 1, "A");
    writeMidiFiles (pack.getChildFile ("sub"), 1, "B");
    writeMidiFiles (outside, 1, "C");
    // The home folder's clean-up follows links, so the cycle must be gone before it runs.
    struct LinkRemover
    {
        std::vector<juce::File> links;
        ~LinkRemover()
        {
            for (auto& link : links)
                unlink (link.getFullPathName().toRawUTF8());
        }
    } cleanUp { { pack.getChildFile ("sub/loop"), pack.getChildFile ("sub/self"), pack.getChildFile ("linked") } };

    // "sub/loop" points back up to the pack by a relative path and "sub/self" to the pack by its
    // full path; both lead into folders already walked, so nothing under them may be recorded
    // again.
    ASSERT_EQ (symlink ("..", pack.getChildFile ("sub/loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (pack.getFullPathName().toRawUTF8(), pack.getChildFile ("sub/self").getFullPathName().toRawUTF8()), 0);
    // "linked" points outside the library, and its file is expected under the link's own path,
    // "linked/C000.mid".
    ASSERT_EQ (symlink (outside.getFullPathName().toRawUTF8(), pack.getChildFile ("linked").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (outside.getChildFile ("C000.mid").getFullPathName().toRawUTF8(),
                        pack.getChildFile ("alias.mid").getFullPathName().toRawUTF8()),
               0);
    // A dangling link named like a MIDI file is expected to be left out, while "alias.mid", a link
    // to a real file, is kept.
    ASSERT_EQ (symlink ("/nonexistent/x.mid", pack.getChildFile ("broken.mid").getFullPathName().toRawUTF8()), 0);

    catalogue->addLibraryFolder (pack);
    // The cap of 100 steps makes a walk that went round a cycle fail the assertion in walkToEnd
    // instead of running on.
    walkToEnd (100);

    EXPECT_EQ (pathsOf (catalogue->allFiles),
               (std::set<juce::String> { pathOf (pack.getChildFile ("A000.mid")),
                                         pathOf (pack.getChildFile ("sub/B000.mid")),
                                         pathOf (pack.getChildFile ("linked/C000.mid")),
                                         pathOf (pack.getChildFile ("alias.mid")) }));
}

TEST_F (CatalogueWalk, UnreadableSubfolderIsSkipped)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 2, "A");
    writeMidiFiles (pack.getChildFile ("locked"), 2, "B");
    // Mode 0 removes every permission from "locked", so its two files cannot be listed by an
    // ordinary user.
    ASSERT_EQ (chmod (pack.getChildFile ("locked").getFullPathName().toRawUTF8(), 0), 0);

    {
        // The whole walk runs inside this scope, so under root the permission bits still take
        // effect.
        ActingAsUser user;
        catalogue->addLibraryFolder (pack);
        walkToEnd();
    }
    // Access is restored outside the user scope so the fixture's clean-up can reach the folder's
    // contents.
    chmod (pack.getChildFile ("locked").getFullPathName().toRawUTF8(), 0755);
    // Only the two top-level files are found; the locked folder is passed over without ending the
    // walk.
    EXPECT_EQ (catalogue->allFiles.size(), 2u);
}

TEST_F (CatalogueWalk, HostileTreesAreWalkedWithoutError)
{
    auto pack = folder ("Pack");

    // Thousands of other files: looked at by the walk's thread, never by a tick.
    auto crowd = pack.getChildFile ("crowd");
    crowd.createDirectory();
    for (int i = 0; i < 10000; ++i)
    {
        // Opening with "w" creates each of the 10,000 empty .wav files.
        auto* made = std::fopen (crowd.getChildFile ("sample" + juce::String (i) + ".wav").getFullPathName().toRawUTF8(), "w");
        ASSERT_NE (made, nullptr);
        std::fclose (made);
    }

    // A name that is not UTF-8: left out, since the stores (UTF-8) could not name it.
    const auto badName = pack.getFullPathName().toStdString() + "/bad\xff\xfe name.mid";
    ASSERT_TRUE (juce::File (pack.getChildFile ("x.mid")).replaceWithText ("not midi"));
    // The file is written under a plain name and then renamed through the raw byte path to the
    // name that is not UTF-8.
    ASSERT_EQ (rename (pack.getChildFile ("x.mid").getFullPathName().toRawUTF8(), badName.c_str()), 0);

    // A path of about 4,000 characters.
    auto deep = pack;
    // Each level adds a 100-character folder name until the path reaches 3,900 characters, so the
    // file's full path ends up near 4,000.
    while (deep.getFullPathName().length() < 3900)
        deep = deep.getChildFile (juce::String::repeatedString ("d", 100));
    ASSERT_TRUE (deep.createDirectory());
    ASSERT_TRUE (MidiFixture::writeMelody (deep.getChildFile ("deep.mid"), { 60 }));

    // A FIFO named like a MIDI file would block whoever opens it.
    ASSERT_EQ (mkfifo (pack.getChildFile ("pipe.mid").getFullPathName().toRawUTF8(), 0644), 0);

    catalogue->addLibraryFolder (pack);
    int steps = 0;
    // The loop stops after 1000 steps, so a walk stuck on the FIFO or the crowd fails the checks
    // below instead of hanging.
    while (catalogue->isScanning && steps < 1000)
    {
        walkStep();
        ++steps;
    }
    EXPECT_FALSE (catalogue->isScanning);
    // Of the crowd, the bad name, the FIFO and the deep file, only the deep file is expected to be
    // catalogued.
    ASSERT_EQ (catalogue->allFiles.size(), 1u);

    bool foundDeep = false;
    for (auto& record : catalogue->allFiles)
        foundDeep = foundDeep || record.fullPath == deep.getChildFile ("deep.mid").getFullPathName();
    EXPECT_TRUE (foundDeep);

    // What the walk found is analysed, and nothing in the hostile tree crashes it.
    catalogue->analyzer = [] (MIDIFileInfo& record, const std::atomic<bool>& stop)
    { return analyzeFile (record, &stop); };
    // With the real analyzer the queue is run until empty, and each catalogued record must come
    // out analysed.
    while (! catalogue->analysisQueue.empty())
        catalogue->analysisStep();
    for (auto& record : catalogue->allFiles)
        EXPECT_TRUE (record.analyzed);
}

//==============================================================================
TEST_F (CatalogueWalk, AddingAFolderMergesWithTheLibrariesItMeets)
{
    auto pack = folder ("Pack");
    auto inner = folder ("Pack/Inner");
    auto other = folder ("Other");

    catalogue->addLibraryFolder (pack);
    walkToEnd();

    struct Case
    {
        const char* name;
        juce::File chosen;
        size_t librariesAfter;
        bool sortedAndFiltered;
    };
    // Choosing the library itself or a folder inside it keeps one library and triggers a sort and
    // a filter; a folder beside it becomes a second library without either.
    const Case cases[] = {
        { "the library itself", pack, 1, true },
        { "a folder inside it", inner, 1, true },
        { "a folder beside it", other, 2, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.calls.clear();
        catalogue->addLibraryFolder (c.chosen);
        ASSERT_EQ (catalogue->libraries.size(), c.librariesAfter);
        EXPECT_EQ (host.count ("sort") == 1 && host.count ("filter") == 1, c.sortedAndFiltered);
        walkToEnd();
    }
    // The first library keeps its own path, so the inner folder did not replace it.
    EXPECT_EQ (catalogue->libraries[0].path, pathOf (pack));
}

TEST_F (CatalogueWalk, AFolderThatContainsLibrariesTakesOverTheFirstOnly)
{
    auto root = folder ("Root");
    auto a = folder ("Root/A");
    auto b = folder ("Root/B");
    writeMidiFiles (a, 3, "A");

    catalogue->addLibraryFolder (a);
    catalogue->addLibraryFolder (b);
    walkToEnd();
    // The store file is deleted so that its return proves the add below saved the libraries.
    ASSERT_TRUE (store ("libraries.json").deleteFile());

    // Root contains both A and B, yet it takes over only the first, A, at index 0 with its own
    // name and path, while B stays as it was.
    catalogue->addLibraryFolder (root);
    ASSERT_EQ (catalogue->libraries.size(), 2u);
    EXPECT_EQ (catalogue->libraries[0].name, "Root");
    EXPECT_EQ (catalogue->libraries[0].path, pathOf (root));
    EXPECT_EQ (catalogue->libraries[1].name, "B");
    EXPECT_TRUE (store ("libraries.json").existsAsFile());

    // Records found under the old name stay in the catalogue but no longer belong.
    walkToEnd();
    // The three records walked under A are still in allFiles, but neither Root's file count nor
    // its progress total includes them.
    EXPECT_EQ (catalogue->allFiles.size(), 3u);
    EXPECT_EQ (catalogue->libraries[0].fileCount, 0);
    EXPECT_EQ (catalogue->libraryProgress (0).total, 0);
}

TEST_F (CatalogueWalk, ChosenPathsCompareExactly)
{
    auto lower = folder ("pack");
    auto upper = folder ("PACK");
    catalogue->addLibraryFolder (lower);
    // "pack" and "PACK" become separate libraries, and so does "packs", which starts with the same
    // letters; paths are compared exactly, not ignoring case or as prefixes.
    catalogue->addLibraryFolder (upper);
    catalogue->addLibraryFolder (folder ("packs"));
    EXPECT_EQ (catalogue->libraries.size(), 3u);

    // An empty File and a folder that does not exist each add nothing.
    catalogue->addLibraryFolder (juce::File());
    catalogue->addLibraryFolder (home.folder().getChildFile ("missing"));
    EXPECT_EQ (catalogue->libraries.size(), 3u);
}

TEST_F (CatalogueWalk, ScanRequestSelectsTheLoadedThenPendingThenSelectedRow)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 3);
    catalogue->addLibraryFolder (pack);
    walkToEnd();
    ASSERT_EQ (catalogue->filteredFiles.size(), 3u);
    const auto second = catalogue->filteredFiles[1].fullPath;
    const auto third = catalogue->filteredFiles[2].fullPath;

    struct Case
    {
        const char* name;
        juce::String loaded, pending;
        int selected, expectedRow;
        bool pendingCleared;
    };
    // scanLibrary picks the row holding the loaded file first, then the pending path's row, then
    // the selected row, then row 0. The pending path is emptied whenever the loaded file does not
    // win, even if no row holds it, as in the third case, which falls back to row 2.
    const Case cases[] = {
        { "loaded path wins", third, second, 1, 2, false },
        { "pending path next, then emptied", {}, second, 2, 1, true },
        { "a pending path no row has is emptied too", {}, "/nowhere.mid", 2, 2, true },
        { "the selected row's record", {}, {}, 2, 2, true },
        { "else row 0", {}, {}, -1, 0, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.loadedPath = c.loaded;
        catalogue->pendingSelectedPath = c.pending;
        catalogue->selectedFileIndex = c.selected;
        host.calls.clear();
        catalogue->scanLibrary (0);
        EXPECT_EQ (catalogue->selectedFileIndex, c.expectedRow);
        EXPECT_EQ (host.count ("select " + std::to_string (c.expectedRow)), 1);
        EXPECT_EQ (catalogue->pendingSelectedPath.isEmpty(), c.pendingCleared);
        // Each scanLibrary starts a walk, which is finished here so the next case starts from a
        // catalogue that is not scanning.
        walkToEnd();
    }
}

//==============================================================================
TEST_F (CatalogueWalk, RefreshErasesOnlyThatLibraryAndWalksItAgain)
{
    // Both folders are named "MIDI", so the two libraries share a name and only their paths tell
    // them apart.
    addLibraries ({ { "One/MIDI", 3, "A" }, { "Two/MIDI", 4, "B" } });
    walkToEnd();
    ASSERT_EQ (catalogue->libraries[0].name, catalogue->libraries[1].name);
    ASSERT_EQ (catalogue->allFiles.size(), 7u);

    // Menu item 2 refreshes the library at position 0: only its 3 records are erased, the other
    // library's 4 remain, and a new walk brings the total back to 7.
    catalogue->libraryMenuCallback (2, 0);
    EXPECT_EQ (catalogue->allFiles.size(), 4u);
    EXPECT_TRUE (catalogue->isScanning);
    walkToEnd();
    EXPECT_EQ (catalogue->allFiles.size(), 7u);
    EXPECT_EQ (catalogue->libraries[0].fileCount, 3);
    EXPECT_EQ (catalogue->libraries[1].fileCount, 4);
}

TEST_F (CatalogueWalk, RefreshOfADisabledLibraryErasesAndWalksNothing)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 3);
    catalogue->addLibraryFolder (pack);
    walkToEnd();

    // Item 3 disables the library. Refreshing it afterwards erases its records but starts no walk
    // and calls no filter, and the stored file count stays at 3.
    catalogue->libraryMenuCallback (3, 0);
    EXPECT_FALSE (catalogue->libraries[0].enabled);
    host.calls.clear();
    catalogue->libraryMenuCallback (2, 0);
    EXPECT_TRUE (catalogue->allFiles.empty());
    EXPECT_FALSE (catalogue->isScanning);
    EXPECT_EQ (catalogue->libraries[0].fileCount, 3);
    EXPECT_EQ (host.count ("filter"), 0);
}

TEST_F (CatalogueWalk, RefreshDuringItsOwnWalkStartsTheWalkOver)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 60);
    catalogue->addLibraryFolder (pack);
    walkStep();
    walkStep();
    ASSERT_EQ (catalogue->allFiles.size(), 50u);

    // After two steps 50 of 60 records are in; refreshing mid-walk clears them and restarts the
    // walk, which ends with exactly 60.
    catalogue->libraryMenuCallback (2, 0);
    EXPECT_TRUE (catalogue->allFiles.empty());
    walkToEnd();
    EXPECT_EQ (catalogue->allFiles.size(), 60u);
    EXPECT_EQ (catalogue->libraries[0].fileCount, 60);
}

TEST_F (CatalogueWalk, RefreshOfAWalkWhoseFolderVanishedGoesOnToTheQueue)
{
    addLibraries ({ { "First", 30, "A" }, { "Second", 5, "B" } });
    walkStep();
    ASSERT_EQ (catalogue->scanningLibraryIndex, 0u);
    ASSERT_TRUE (folder ("First").deleteRecursively());

    // The running library's folder is gone, so refresh ends its walk and the catalogue moves
    // straight on to the queued library 1.
    catalogue->libraryMenuCallback (2, 0);
    EXPECT_FALSE (catalogue->libraries[0].scanning);
    EXPECT_TRUE (catalogue->isScanning);
    EXPECT_EQ (catalogue->scanningLibraryIndex, 1u);
    walkToEnd();
    EXPECT_EQ (catalogue->libraries[1].fileCount, 5);
    EXPECT_FALSE (catalogue->libraries[1].scanning);
}

TEST_F (CatalogueWalk, EnableAndDisableSaveAndFilter)
{
    catalogue->addLibraryFolder (folder ("Pack"));
    walkToEnd();
    host.calls.clear();
    catalogue->libraryMenuCallback (3, 0);
    EXPECT_FALSE (catalogue->libraries[0].enabled);
    EXPECT_TRUE (store ("libraries.json").loadFileAsString().contains ("\"enabled\": false"));
    // Toggling enabled saves the libraries store and then calls the host's content, filter and
    // menus in that order.
    EXPECT_EQ (host.calls, (std::vector<std::string> { "content", "filter", "menus" }));
    catalogue->libraryMenuCallback (3, 0);
    EXPECT_TRUE (catalogue->libraries[0].enabled);
}

TEST_F (CatalogueWalk, MenuIgnoresDismissalAndStalePositions)
{
    catalogue->addLibraryFolder (folder ("Pack"));
    walkToEnd();
    host.calls.clear();
    // Item 0 is a dismissed menu; item 4 at position 5 and item 99 are a stale position and an
    // unknown item. None of them calls the host or removes a library.
    catalogue->libraryMenuCallback (0, 0);
    catalogue->libraryMenuCallback (4, 5);
    catalogue->libraryMenuCallback (99, 0);
    EXPECT_TRUE (host.calls.empty());
    EXPECT_EQ (catalogue->libraries.size(), 1u);

    // Item 1 only reveals the library's folder and changes nothing else.
    catalogue->libraryMenuCallback (1, 0);
    EXPECT_EQ (host.calls, (std::vector<std::string> { "reveal " + folder ("Pack").getFullPathName().toStdString() }));
}

TEST_F (CatalogueWalk, RemoveKeepsTheOtherLibraryOfTheSameName)
{
    const auto folders = addLibraries ({ { "One/MIDI", 3, "A" }, { "Two/MIDI", 4, "B" } });
    walkToEnd();
    // selectedLibraryIndex is set to 3 before the removal and is expected to still be 3
    // afterwards.
    catalogue->selectedLibraryIndex = 3;

    // Removing position 0 drops only the first "MIDI" library and its 3 records, chosen by path
    // rather than by name, and rewrites both store files with what is left.
    catalogue->libraryMenuCallback (4, 0);
    ASSERT_EQ (catalogue->libraries.size(), 1u);
    EXPECT_EQ (catalogue->libraries[0].path, pathOf (folders[1]));
    EXPECT_EQ (catalogue->allFiles.size(), 4u);
    EXPECT_EQ (catalogue->selectedLibraryIndex, 3);
    EXPECT_EQ (catalogue->libraryProgress (0).total, 4);

    const auto cache = StoreFiles::readJson (store ("filecache.json"));
    EXPECT_EQ (cache["files"].size(), 4);
    EXPECT_EQ (StoreFiles::readJson (store ("libraries.json"))["libraries"].size(), 1);
}

TEST_F (CatalogueWalk, RemoveStopsItsWalkAndShiftsTheQueue)
{
    addLibraries ({ { "A", 30, "A" }, { "B", 30, "B" }, { "C", 3, "C" } });
    walkStep();
    // After one step library A is being walked, with B and C waiting in the queue.
    ASSERT_EQ (catalogue->scanQueue, (std::vector<size_t> { 1, 2 }));

    // Removing a queued library drops it and moves the later one up.
    catalogue->libraryMenuCallback (4, 1);
    EXPECT_EQ (catalogue->scanQueue, (std::vector<size_t> { 1 }));
    EXPECT_EQ (catalogue->scanningLibraryIndex, 0u);

    // Removing the library being walked stops its walk; the next queued one starts.
    catalogue->libraryMenuCallback (4, 0);
    ASSERT_EQ (catalogue->libraries.size(), 1u);
    EXPECT_TRUE (catalogue->isScanning);
    // With A and B removed, index 0 now names C, whose walk is the one running.
    EXPECT_EQ (catalogue->scanningLibraryIndex, 0u);
    walkToEnd();

    // None of A's or B's records remain, including the 25 that A's first step had added.
    for (auto& record : catalogue->allFiles)
        EXPECT_EQ (record.libraryName, "C");
    EXPECT_EQ (catalogue->allFiles.size(), 3u);
    EXPECT_EQ (catalogue->libraries[0].fileCount, 3);
}

TEST_F (CatalogueWalk, RemoveOfAnEarlierLibraryKeepsTheRunningWalkOnItsLibrary)
{
    auto a = folder ("A");
    auto b = folder ("B");
    writeMidiFiles (b, 30, "B");
    catalogue->addLibraryFolder (a);
    walkToEnd();
    catalogue->addLibraryFolder (b);
    walkStep();
    ASSERT_EQ (catalogue->scanningLibraryIndex, 1u);

    // Removing the earlier library A moves the running index from 1 to 0, so the walk keeps adding
    // to B.
    catalogue->libraryMenuCallback (4, 0);
    EXPECT_EQ (catalogue->scanningLibraryIndex, 0u);
    walkToEnd();
    EXPECT_EQ (catalogue->allFiles.size(), 30u);
    EXPECT_EQ (catalogue->libraries[0].fileCount, 30);
    for (auto& record : catalogue->allFiles)
        EXPECT_EQ (record.libraryName, "B");
}

//==============================================================================
TEST_F (CatalogueWalk, EveryWalkedRecordIsAnalysedOnceAcrossSortRefreshAndRemove)
{
    host.sortId = 3;
    host.sortAscending = false;
    // There are 80 files across three libraries; timerStep drives the analysis as well as the
    // walk, as the final loop relies on it to empty the queue.
    addLibraries ({ { "A", 30, "Z" }, { "B", 30, "A" }, { "C", 20, "M" } });
    for (int i = 0; i < 3; ++i)
        timerStep();
    // Refreshing library B at position 1 while walks and analysis are interleaved erases its
    // records and walks it again.
    catalogue->libraryMenuCallback (2, 1);
    for (int i = 0; i < 10; ++i)
        timerStep();
    catalogue->sortFiles (3, true);
    catalogue->libraryMenuCallback (4, 0); // Remove: every later record moves up
    for (int i = 0; i < 4; ++i)
        timerStep();
    catalogue->sortFiles (3, false);
    while (catalogue->isScanning || ! catalogue->analysisQueue.empty())
        timerStep();

    // If any record had been analysed twice, the set of paths would be smaller than the list of
    // analysed paths.
    std::set<juce::String> unique (analysed.begin(), analysed.end());
    EXPECT_EQ (unique.size(), analysed.size());
    // 50 records remain once library A's 30 are removed from the 80.
    ASSERT_EQ (catalogue->allFiles.size(), 50u);
    for (auto& record : catalogue->allFiles)
    {
        EXPECT_TRUE (record.analyzed) << record.fileName;
        EXPECT_EQ (unique.count (record.fullPath), 1u) << record.fileName;
    }
}

TEST_F (CatalogueWalk, AnalysisStepTakesTwoAndSavesTheCacheByItsRule)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 60);
    catalogue->addLibraryFolder (pack);
    walkToEnd();
    // Walking alone writes no cache file.
    ASSERT_FALSE (store ("filecache.json").exists());

    host.calls.clear();
    // Each step analyses two records, adds them to the counter and then updates the menus, the
    // file list and the library list.
    catalogue->analysisStep();
    EXPECT_EQ (analysed.size(), 2u);
    EXPECT_EQ (catalogue->filesAnalyzedSinceSave, 2);
    EXPECT_EQ (host.calls, (std::vector<std::string> { "menus", "repaintFiles", "repaintLibraries" }));

    // After 24 steps the counter holds 48, still short of a save.
    for (int i = 0; i < 23; ++i)
        catalogue->analysisStep();
    EXPECT_EQ (catalogue->filesAnalyzedSinceSave, 48);
    EXPECT_FALSE (store ("filecache.json").exists());

    // The 25th step brings the counter to 50, which starts a background save and resets the
    // counter; waitForStoreWrites lets the test see the file.
    catalogue->analysisStep();
    EXPECT_EQ (catalogue->filesAnalyzedSinceSave, 0);
    catalogue->waitForStoreWrites();
    EXPECT_TRUE (store ("filecache.json").existsAsFile());
    ASSERT_TRUE (store ("filecache.json").deleteFile());

    // Four more steps raise the counter to 8 without saving; the 30th step then analyses the last
    // two and empties the queue, and that empty queue saves the cache even though the counter is
    // only at 10.
    for (int i = 0; i < 4; ++i)
        catalogue->analysisStep();
    EXPECT_FALSE (store ("filecache.json").exists());
    catalogue->analysisStep();
    EXPECT_TRUE (catalogue->analysisQueue.empty());
    catalogue->waitForStoreWrites();
    EXPECT_TRUE (store ("filecache.json").existsAsFile());
    EXPECT_EQ (analysed.size(), 60u);
}

// The walk's sort ranks the keys read from the names; the analysis then finds others. The
// list is sorted again by them once the queue is empty, and not before (nor while a walk
// still runs), with the selection on its file.
TEST_F (CatalogueWalk, TheEmptiedAnalysisQueueSortsOnceMore)
{
    // The analyzer gives each "C_Loop n" file the key at index n mod 6, so "C_Loop 0" gets "B
    // Major" and "C_Loop 5" gets "C Minor"; every other file keeps its walk-time key.
    static const char* analysedKeys[] { "B Major", "A Minor", "G Major", "E Minor", "D Major", "C Minor" };
    catalogue->analyzer = [this] (MIDIFileInfo& record, const std::atomic<bool>&)
    {
        analysed.push_back (record.fullPath);
        if (record.fileName.startsWith ("C_Loop"))
            record.key = analysedKeys[juce::File (record.fullPath).getFileNameWithoutExtension().getTrailingIntValue() % 6];
        record.analyzed = true;
        record.duration = 1.0;
        return AnalysisResult::analysed;
    };
    // The final expected order shows that host sort id 1 ranks records by key, with "---" last.
    host.sortId = 1;
    const auto pack = folder ("Pack");
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE (MidiFixture::writeMelody (pack.getChildFile ("C_Loop " + juce::String (i) + ".mid"), { 60 }));
    const auto later = folder ("Later");
    writeMidiFiles (later, 1);

    catalogue->addLibraryFolder (pack);
    walkToEnd();
    ASSERT_EQ (catalogue->filteredFiles.size(), 6u);
    // The selection is placed on row 3 and must still be on that same file after the later sort
    // moves the rows.
    catalogue->selectedFileIndex = 3;
    const auto selected = catalogue->filteredFiles[3].fullPath;

    host.calls.clear();
    catalogue->analysisStep();
    catalogue->analysisStep();
    // Two steps analyse four of the six records, and no sort happens while the queue is still
    // filling.
    EXPECT_EQ (host.count ("sort"), 0) << "no rows move while the analysis runs";

    // A walk running when the queue empties: its own end sorts, then the analysis of its
    // files, once that is done.
    catalogue->addLibraryFolder (later);
    ASSERT_TRUE (catalogue->isScanning);
    // The third step empties the queue while the Later walk is still running, so no sort happens
    // yet.
    catalogue->analysisStep();
    EXPECT_TRUE (catalogue->analysisQueue.empty());
    EXPECT_EQ (host.count ("sort"), 0);
    walkToEnd();
    // The walk's own end sorts once and queues Later's single file for analysis.
    EXPECT_EQ (host.count ("sort"), 1);

    host.calls.clear();
    // Analysing that last record empties the queue with no walk running, which sorts and then
    // filters.
    catalogue->analysisStep();
    ASSERT_TRUE (catalogue->analysisQueue.empty());
    EXPECT_EQ (host.calls.at (0), "sort");
    EXPECT_EQ (host.calls.at (1), "filter");
    EXPECT_EQ (host.count ("sort"), 1);

    juce::StringArray keys;
    for (const auto& record : catalogue->filteredFiles)
        keys.add (record.key);
    // The trailing "---" belongs to Later's Loop000, whose key the analyzer leaves as the walk set
    // it.
    EXPECT_EQ (keys.joinIntoString (", "), "C Minor, D Major, E Minor, G Major, A Minor, B Major, ---");
    ASSERT_TRUE (juce::isPositiveAndBelow (catalogue->selectedFileIndex, (int) catalogue->filteredFiles.size()));
    EXPECT_EQ (catalogue->filteredFiles[(size_t) catalogue->selectedFileIndex].fullPath, selected);

    // An analysis step with nothing queued sorts nothing.
    host.calls.clear();
    catalogue->analysisStep();
    EXPECT_TRUE (host.calls.empty());
}

TEST_F (CatalogueWalk, QueueEntriesOfAnalysedOrErasedRecordsAreDroppedWithoutCounting)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 4);
    catalogue->addLibraryFolder (pack);
    walkToEnd();
    // Both records are marked analysed by hand, so their queue entries are dropped without
    // reaching the analyzer and without taking up the step's two analyses.
    catalogue->allFiles[0].analyzed = true;
    catalogue->allFiles[1].analyzed = true;

    catalogue->analysisStep();
    EXPECT_EQ (analysed.size(), 2u);
    EXPECT_TRUE (catalogue->analysisQueue.empty());
}

TEST_F (CatalogueWalk, ProgressAndSpinnerFollowTheQueue)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 3);
    catalogue->addLibraryFolder (pack);
    walkToEnd();

    // All three walked records belong to library 0 and none of them is analysed yet.
    EXPECT_TRUE (catalogue->hasQueuedAnalysis (0));
    EXPECT_EQ (catalogue->libraryProgress (0).total, 3);
    EXPECT_EQ (catalogue->libraryProgress (0).analysed, 0);
    catalogue->analysisStep();
    // The first step analyses two of the three records; the second analyses the last one and
    // leaves nothing queued.
    EXPECT_EQ (catalogue->libraryProgress (0).analysed, 2);
    catalogue->analysisStep();
    EXPECT_EQ (catalogue->libraryProgress (0).analysed, 3);
    EXPECT_FALSE (catalogue->hasQueuedAnalysis (0));
    // Index 7 names no library, and it reports no queued analysis.
    EXPECT_FALSE (catalogue->hasQueuedAnalysis (7));
}
} // namespace corvanta::test
