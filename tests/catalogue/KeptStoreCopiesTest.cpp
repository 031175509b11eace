/*
 * Checks that the catalogue's store files and their ".bak" kept copies survive broken stores,
 * repeated starts and two program instances sharing one store folder. Each test lays down a known
 * set of stores and a distinct kept copy of each with writeStores, may break one store with
 * makeUnusable, then drives one or more ProgramRun objects through start, preview and quit.
 * Afterwards it compares the bytes on disk with the good and kept maps. expectUserDataRead then
 * starts a fresh run to show the user's data still reads back. The lockedAway form needs root, and
 * giveHomeToOrdinaryUser with ActingAsUser lets a run act as a user who does not own that store.
 */
#include "CatalogueTestHost.h"
#include "UserStores.h"

#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace corvanta::test
{
namespace
{
    // Gives the file's exact bytes, or an empty string when it is missing, is not a plain file or
    // fails to load, so a store turned into a folder compares as empty rather than erroring.
    std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        if (! file.existsAsFile() || ! file.loadFileAsData (block))
            return {};
        return std::string ((const char*) block.getData(), block.getSize());
    }

    // An ASSERT failing here only returns from this helper, which is why callers check
    // HasFatalFailure after writeStores.
    void writeBytes (const juce::File& file, const std::string& bytes)
    {
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    // Gives the path the same numeric id as owner and group, then sets the mode; lchown changes a
    // symlink itself rather than its target.
    void own (const juce::File& file, uid_t user, mode_t mode)
    {
        ASSERT_EQ (lchown (file.getFullPathName().toRawUTF8(), user, user), 0);
        ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), mode), 0);
    }

    /** One run of the program, with a catalogue of its own (and so its own knowledge of the
        stores): started and quit as the editor starts and quits. */
    class ProgramRun
    {
    public:
        ProgramRun()
        {
            host.catalogue = &catalogue;
            // The stub marks each record analysed at once and sets nothing else, so start's loop
            // can drain the analysis queue without parsing any MIDI.
            catalogue.analyzer = [] (MIDIFileInfo& record, const std::atomic<bool>&)
            {
                record.analyzed = true;
                return AnalysisResult::analysed;
            };
        }

        // Runs the editor's start order: UI state first so controls holds the saved search text,
        // then libraries, favourites and recently played, then it pumps the walk and the timer
        // until scanning stops and the analysis queue is empty.
        void start()
        {
            controls = catalogue.readUIState();
            catalogue.loadLibraries();
            catalogue.readFavorites();
            catalogue.readRecentlyPlayed();
            // The 10000-step cap turns a walk that never finishes into a failed check instead of a
            // hung test.
            for (int i = 0; i < 10000 && (catalogue.isScanning || ! catalogue.analysisQueue.empty()); ++i)
            {
                catalogue.waitForWalkStep (10000);
                catalogue.timerStep();
            }
        }

        // Saves the UI state at once with the new search text; the 3 is passed unchanged, as in
        // quit.
        void preview (const juce::String& path, const juce::String& searchText)
        {
            controls.searchText = searchText;
            catalogue.addToRecentlyPlayed (path);
            catalogue.saveUIState ({ searchText, {}, {}, 3 });
        }

        // Saves the UI state, file cache and libraries in that order, and returns only after
        // waitForStoreWrites, so callers compare files on disk straight after it.
        void quit()
        {
            catalogue.saveUIState ({ controls.searchText, {}, {}, 3 });
            catalogue.saveFileCache();
            catalogue.saveLibraries();
            catalogue.waitForStoreWrites();
        }

        // Declared before catalogue, which is built with a reference to it, because members are
        // constructed in declaration order.
        RecordingHost host;
        Catalogue catalogue { host };
        StoredControls controls;
    };

    // The three ways a test breaks a store: a folder in its place, its good bytes cut in half so
    // it no longer parses, or a root-owned unreadable file the user may not rename.
    enum class Unusable
    {
        folder,
        doesNotParse,
        lockedAway
    };
} // namespace

/** The stores of a user with one library of two analysed files, the second starred, both
    recently played, and a kept copy of each store from long ago. */
class KeptStoreCopies : public CatalogueTest
{
protected:
    juce::File pack;
    juce::String first, second;
    // good holds each store's bytes for the user's state, keyed by store name; kept holds the text
    // written to that store's ".bak".
    std::map<juce::String, std::string> good, kept;

    // Wipes the store folder so every case starts from the same disk, writes Loop000.mid and
    // Loop001.mid into Pack, then writes each good store beside a ".bak" whose text names it, such
    // as "a copy kept long ago of libraries.json".
    void writeStores()
    {
        home.storeFolder().deleteRecursively();
        home.storeFolder().createDirectory();
        pack = folder ("Pack");
        writeMidiFiles (pack, 2);
        first = pack.getChildFile ("Loop000.mid").getFullPathName();
        second = pack.getChildFile ("Loop001.mid").getFullPathName();

        good = userStoreBytes (pack);
        for (auto* name : storeNames)
        {
            writeBytes (store (name), good[name]);
            kept[name] = std::string ("a copy kept long ago of ") + name;
            writeBytes (store ((juce::String (name) + ".bak").toRawUTF8()), kept[name]);
        }
    }

    juce::File copyOf (const juce::String& name) const { return store ((name + ".bak").toRawUTF8()); }

    // Each store not named in except must still have its ".bak" holding exactly its kept text; the
    // store name is printed on failure.
    void expectKeptCopiesUntouched (const juce::StringArray& except = {})
    {
        for (auto* name : storeNames)
            if (! except.contains (name))
            {
                EXPECT_TRUE (bytesOf (copyOf (name)) == kept[name]) << name;
            }
    }

    /** A later start finds everything the user had. */
    void expectUserDataRead (const juce::String& searchText = "bass")
    {
        ProgramRun later;
        later.start();
        // A fresh run reads the stores as they stand now: one library named Pack with two records.
        ASSERT_EQ (later.catalogue.libraries.size(), 1u);
        EXPECT_EQ (later.catalogue.libraries[0].name, "Pack");
        ASSERT_EQ (later.catalogue.allFiles.size(), 2u);
        for (auto& record : later.catalogue.allFiles)
        {
            // Every record must carry bpm 97.5 and only the second may be starred; the stub
            // analyzer sets no bpm itself.
            EXPECT_EQ (record.bpm, 97.5) << record.fileName;
            EXPECT_EQ (record.favorite, record.fullPath == second) << record.fileName;
        }
        EXPECT_EQ (later.controls.searchText, searchText);
        EXPECT_TRUE (std::find (later.catalogue.recentlyPlayed.begin(), later.catalogue.recentlyPlayed.end(), first) != later.catalogue.recentlyPlayed.end());
        EXPECT_TRUE (std::find (later.catalogue.recentlyPlayed.begin(), later.catalogue.recentlyPlayed.end(), second) != later.catalogue.recentlyPlayed.end());
    }

    /** Makes a store unusable; false when this form cannot be made here. */
    bool makeUnusable (const char* name, Unusable form)
    {
        // For folder, the file is deleted and a folder of that name gets inside.txt holding
        // "mine", so tests can later check the folder's content was left alone; for doesNotParse,
        // 1000 good bytes would become their first 500.
        const auto file = store (name);
        switch (form)
        {
            case Unusable::folder:
                file.deleteFile();
                EXPECT_TRUE (file.getChildFile ("inside.txt").create());
                EXPECT_TRUE (file.getChildFile ("inside.txt").replaceWithText ("mine"));
                return true;
            case Unusable::doesNotParse:
                writeBytes (file, good[name].substr (0, good[name].size() / 2));
                return true;
            case Unusable::lockedAway:
            {
                // Root's own file, unreadable, in a folder where only a file's owner may
                // rename it: the user can write every other store but never this one.
                if (geteuid() != 0)
                    return false;
                own (home.storeFolder(), 0, 01777);
                own (file, 0, 0600);
                return true;
            }
        }
        // Reached only for a value outside the three listed forms.
        return false;
    }

    /** As root, hands the home to the user "nobody", whom ActingAsUser then acts as. */
    void giveHomeToOrdinaryUser()
    {
        // Without root the home keeps its owner, so runs act as the user running the tests; the
        // lchown results are ignored.
        if (geteuid() != 0)
            return;
        (void) lchown (home.folder().getFullPathName().toRawUTF8(), 65534, 65534);
        for (const auto& entry : juce::RangedDirectoryIterator (home.folder(), true, "*", juce::File::findFilesAndDirectories))
            (void) lchown (entry.getFile().getFullPathName().toRawUTF8(), 65534, 65534);
    }

    // The folder stays root's but goes back to 0755, and every store becomes readable with 0644,
    // so the following read can load the mended list.
    void undoLock()
    {
        own (home.storeFolder(), 0, 0755);
        for (auto* name : storeNames)
            (void) chmod (store (name).getFullPathName().toRawUTF8(), 0644);
    }
};

// For each form the library list is broken and four starts follow as the home's user; after each,
// the user's good cache must still exist, either in place or as its kept copy.
TEST_F (KeptStoreCopies, AnUnusableLibraryListCostsNoCopyOfTheCacheOverManyStarts)
{
    const struct
    {
        const char* name;
        Unusable form;
        bool replaceable;
    } cases[] = {
        { "a folder", Unusable::folder, false },
        { "unreadable, and the user may not rename it", Unusable::lockedAway, false },
        { "does not parse", Unusable::doesNotParse, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeStores();
        // Stops the test when writeStores failed an ASSERT, since the helper's own return does not
        // end it.
        if (HasFatalFailure())
            return;
        giveHomeToOrdinaryUser();
        // lockedAway returns false without root, and that case is skipped.
        if (! makeUnusable ("libraries.json", c.form))
            continue;
        // Taken now so the kept copy can later be compared with the exact broken bytes.
        const auto unusableBytes = bytesOf (store ("libraries.json"));

        for (int start = 1; start <= 4; ++start)
        {
            SCOPED_TRACE ("start " + juce::String (start));
            {
                // Both objects end with these braces, so only the run acts as the user and the
                // checks below do not.
                ActingAsUser user;
                ProgramRun run;
                run.start();
                // The library list cannot be read, so no file is listed even though the cache
                // holds two.
                EXPECT_TRUE (run.catalogue.allFiles.empty());
                run.quit();
            }

            // Either place counts, because setting a store aside moves the good cache into its
            // ".bak".
            const auto cacheKept = bytesOf (store ("filecache.json")) == good["filecache.json"]
                                   || bytesOf (copyOf ("filecache.json")) == good["filecache.json"];
            EXPECT_TRUE (cacheKept);
        }

        // A list that does not parse is set aside with the cache at the first start, so both kept
        // copies hold the first start's pair.
        if (c.replaceable)
        {
            // Both went aside together at the first start; later starts read the new pair.
            EXPECT_TRUE (bytesOf (copyOf ("libraries.json")) == unusableBytes);
            EXPECT_TRUE (bytesOf (copyOf ("filecache.json")) == good["filecache.json"]);
            continue;
        }

        // Never written, so the cache is the user's as it was, and so is its kept copy; once
        // the library list is mended, the next start reads both.
        EXPECT_TRUE (bytesOf (store ("filecache.json")) == good["filecache.json"]);
        expectKeptCopiesUntouched();
        // Unlocks before rewriting, so the list can be replaced and then read by the later start.
        if (c.form == Unusable::lockedAway)
            undoLock();
        store ("libraries.json").deleteRecursively();
        writeBytes (store ("libraries.json"), good["libraries.json"]);
        expectUserDataRead();
    }
}

// Each store in turn becomes a folder for three starts, each previewing when files were listed,
// saving favourites and quitting; the folder's file and every kept copy must stay as they were,
// and once the store is rewritten a fresh start reads everything.
TEST_F (KeptStoreCopies, EachStoreAFolderInTurnLosesNothingAndIsReadOnceMended)
{
    for (auto* name : storeNames)
    {
        SCOPED_TRACE (name);
        writeStores();
        if (HasFatalFailure())
            return;
        makeUnusable (name, Unusable::folder);

        for (int start = 1; start <= 3; ++start)
        {
            ProgramRun run;
            run.start();
            if (! run.catalogue.allFiles.empty())
                run.preview (first, run.controls.searchText);
            run.catalogue.saveFavorites();
            run.quit();

            // Declared after the run, so the start number labels only the checks that follow.
            SCOPED_TRACE ("start " + juce::String (start));
            EXPECT_EQ (store (name).getChildFile ("inside.txt").loadFileAsString(), "mine");
            expectKeptCopiesUntouched();
        }

        store (name).deleteRecursively();
        writeBytes (store (name), good[name]);
        expectUserDataRead();
    }
}

// Two runs share one store folder, each changing search text, a preview and record 0's mood before
// saving its cache in the background; whichever quits last decides what a fresh start reads, and
// no kept copy is touched.
TEST_F (KeptStoreCopies, TwoInstancesSharingTheFolderTheLaterQuitWinsAndAllStaysReadable)
{
    for (const bool secondQuitsLast : { true, false })
    {
        SCOPED_TRACE (secondQuitsLast ? "the one started second quits last" : "the one started first quits last");
        writeStores();
        if (HasFatalFailure())
            return;

        ProgramRun one, two;
        one.start();
        two.start();
        ASSERT_EQ (one.catalogue.allFiles.size(), 2u);
        ASSERT_EQ (two.catalogue.allFiles.size(), 2u);
        for (auto* run : { &one, &two })
        {
            // The run's name serves as its search text and its mood, so a later start shows whose
            // stores were written last.
            const juce::String name = run == &one ? "one" : "two";
            // Each run previews the path the other did not; expectUserDataRead still finds both,
            // since the stores already listed both as recently played.
            run->preview (run == &one ? second : first, name);
            run->catalogue.allFiles[0].mood = name;
            run->catalogue.recordChanged (0);
            run->catalogue.saveFileCacheInBackground();
        }

        (secondQuitsLast ? one : two).quit();
        (secondQuitsLast ? two : one).quit();

        const juce::String lastName = secondQuitsLast ? "two" : "one";
        expectKeptCopiesUntouched();
        // Expects lastName as the search text, and bpm, stars and both recent paths as first
        // written.
        expectUserDataRead (lastName);
        ProgramRun later;
        later.start();
        ASSERT_EQ (later.catalogue.allFiles.size(), 2u);
        EXPECT_EQ (later.catalogue.allFiles[0].mood, lastName);
    }
}

// Two runs start beside a library list that does not parse; only the first adds Pack again before
// both quit, first then second.
TEST_F (KeptStoreCopies, TwoInstancesStartedBesideAnUnusableLibraryListKeepTheUsersCopies)
{
    writeStores();
    if (HasFatalFailure())
        return;
    makeUnusable ("libraries.json", Unusable::doesNotParse);
    const auto unusableBytes = bytesOf (store ("libraries.json"));

    ProgramRun one, two;
    one.start();
    two.start();
    one.catalogue.addLibraryFolder (pack);
    // Walks only the first run's new library to its end, with the same 10000-step cap as start.
    for (int i = 0; i < 10000 && one.catalogue.isScanning; ++i)
    {
        one.catalogue.waitForWalkStep (10000);
        one.catalogue.timerStep();
    }
    ASSERT_EQ (one.catalogue.allFiles.size(), 2u);
    one.quit();
    two.quit();

    // The one that quit last found the other's new stores, not the user's, in their place.
    EXPECT_TRUE (bytesOf (copyOf ("libraries.json")) == unusableBytes);
    EXPECT_TRUE (bytesOf (copyOf ("filecache.json")) == good["filecache.json"]);
    expectKeptCopiesUntouched ({ "libraries.json", "filecache.json" });

    // The second run had no library and quit last, so a fresh start finds no library and no files.
    ProgramRun later;
    later.start();
    EXPECT_TRUE (later.catalogue.libraries.empty());
    EXPECT_TRUE (later.catalogue.allFiles.empty());
}
} // namespace corvanta::test
