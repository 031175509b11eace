/*
 * Tests how the catalogue hands large files to a worker thread while timerStep keeps ticking on
 * the test thread. The fixture's analyzer runs the real analysis on the test thread, but on any
 * other thread it counts the run and waits at a Gate, either before or after reading the file,
 * until the test opens it. Each test acts while the worker is held (sorting, filtering, starring,
 * refreshing, removing a library, changing the file, quitting), then ticks until the queue is done
 * and compares the record with what analyzeFile gives directly. The gate and the run counter are
 * copied into the analyzer by shared_ptr, so a worker still running after startOver keeps its own.
 */
#include "CapturedLines.h"
#include "CatalogueTestHost.h"

#include "analysis/NoteAnalysis.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

// Files too large for the message thread are analysed by a worker while the queue waits. The
// worker is held at a gate here, so the newer action always happens while it runs.
namespace corvanta::test
{
namespace
{
    using namespace std::chrono_literals;

    /** Holds the worker's analysis until opened, or until the analysis is asked to stop. */
    class Gate
    {
    public:
        /** False when the stop came first. */
        bool pass (const std::atomic<bool>& stop)
        {
            // Arrival is announced first, so waitForArrival can return while the worker is still
            // held.
            std::unique_lock<std::mutex> lock (mutex);
            arrived = true;
            changed.notify_all();
            while (! opened)
            {
                if (stop.load())
                    return false;
                // Nothing notifies on a stop request, so the wait times out every 2 ms to look at
                // the stop flag again.
                changed.wait_for (lock, 2ms);
            }
            return true;
        }

        void open()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // The fixture's destructor calls this, so a worker still held never keeps teardown
            // waiting.
            opened = true;
            changed.notify_all();
        }

        bool waitForArrival()
        {
            std::unique_lock<std::mutex> lock (mutex);
            // False if the worker does not reach the gate within 10 seconds; the predicate also
            // covers an arrival that came before the wait began.
            return changed.wait_for (lock, 10s, [this]
                                     { return arrived; });
        }

    private:
        std::mutex mutex;
        std::condition_variable changed;
        bool arrived = false;
        bool opened = false;
    };

    /** What the direct path gives for this record with the file as it is now. */
    MIDIFileInfo analysedDirectly (MIDIFileInfo record)
    {
        // The log is thrown away; only the filled-in record matters.
        std::ostringstream log;
        analyzeFile (record, log);
        return record;
    }

    void expectSameAnalysis (const MIDIFileInfo& record, const MIDIFileInfo& expected)
    {
        // Compares only the fields the analysis fills in, so a record that was starred or moved in
        // the list still matches.
        EXPECT_EQ (record.analyzed, expected.analyzed);
        EXPECT_EQ (record.key, expected.key);
        EXPECT_EQ (record.relativeKey, expected.relativeKey);
        EXPECT_EQ (record.bpm, expected.bpm);
        EXPECT_EQ (record.duration, expected.duration);
        EXPECT_EQ (record.durationBeats, expected.durationBeats);
        EXPECT_EQ (record.fileSize, expected.fileSize);
        EXPECT_EQ (record.instrument, expected.instrument);
        EXPECT_EQ (record.mood, expected.mood);
        EXPECT_EQ (record.tags, expected.tags);
        EXPECT_EQ (record.containsChords, expected.containsChords);
        EXPECT_EQ (record.containsSingleNotes, expected.containsSingleNotes);
    }

    /** A type 0 file of note pairs, 8 bytes each, about this many bytes long. */
    bool writeNotePairs (const juce::File& file, int bytes)
    {
        juce::MemoryOutputStream events;
        for (int n = 0; n < bytes / 8; ++n)
        {
            // Notes run from 36 to 83 in steps of 7 modulo 48; each pair is delta 10, note on at
            // velocity 100, delta 10, note off, eight bytes, so 1 << 20 bytes give 131,072 pairs
            // plus the file's header.
            const auto note = (char) (36 + (n * 7) % 48);
            for (const char byte : { (char) 10, (char) 0x90, note, (char) 100, (char) 10, (char) 0x80, note, (char) 0 })
                events.writeByte (byte);
        }
        const auto data = singleTrackFile (events.getMemoryBlock());
        return writeBytes (file, data.getData(), data.getSize());
    }
} // namespace

class CatalogueAnalysisThreaded : public CatalogueTest
{
protected:
    enum class Hold
    {
        beforeReading,
        afterReading
    };

    // Taken at construction on the thread that ticks the catalogue; the analyzer compares against
    // it to tell the message thread's analyses from the worker's.
    const std::thread::id testThread = std::this_thread::get_id();
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<int>> workerRuns = std::make_shared<std::atomic<int>> (0);
    juce::File big;
    juce::File smallFolder;

    CatalogueAnalysisThreaded() { analyseWith (Hold::beforeReading); }

    ~CatalogueAnalysisThreaded() override { gate->open(); }

    /** Files over 1,000 bytes go to the worker, which waits at the gate (before or after it
        reads the file) and then analyses for real, or reports forced instead. The message
        thread's analyses are real too, and listed in analysed. */
    void analyseWith (Hold hold, std::optional<AnalysisResult> forced = {})
    {
        // Lowers the bound so the 300-note melody of makeLibraries goes to the worker while the
        // short files stay on the test thread.
        catalogue->backgroundAnalysisBytes = 1000;
        // gate and workerRuns are captured by copy, so startOver replacing the fixture's pointers
        // cannot pull them from under an analysis already running.
        catalogue->analyzer = [this, hold, forced, gateToPass = gate, runs = workerRuns] (MIDIFileInfo& record, const std::atomic<bool>& stop)
        {
            if (std::this_thread::get_id() == testThread)
            {
                analysed.push_back (record.fullPath);
                std::ostringstream log;
                // forced, when set, replaces the result on both paths, such as fileAbsent to act
                // as if the file had gone when opened.
                return forced ? *forced : analyzeFile (record, log);
            }

            ++*runs;
            // With beforeReading the worker waits before opening the file, so a change made while
            // it waits is what it reads.
            if (hold == Hold::beforeReading && ! gateToPass->pass (stop))
                return AnalysisResult::stopped;
            std::ostringstream log;
            // The stop flag is passed on so a long analysis can end early when the catalogue asks.
            const auto result = forced ? *forced : analyzeFile (record, log, &stop);
            // With afterReading the file has already been read, so a change made while it waits
            // cannot alter the result.
            if (hold == Hold::afterReading && ! gateToPass->pass (stop))
                return AnalysisResult::stopped;
            return result;
        };
    }

    /** A fresh catalogue, gate and library folders for the next case of a table. */
    void startOver (Hold hold, std::optional<AnalysisResult> forced = {})
    {
        // Search permission on Pack is restored first, since a case may have removed it and the
        // folder could then not be deleted.
        const auto music = home.folder().getChildFile ("music");
        ::chmod (music.getChildFile ("Pack").getFullPathName().toRawUTF8(), 0755);
        music.deleteRecursively();
        makeCatalogue();
        analysed.clear();
        // Fresh gate and counter for the next case; the old ones live on only in whatever still
        // holds them.
        gate = std::make_shared<Gate>();
        workerRuns = std::make_shared<std::atomic<int>> (0);
        analyseWith (hold, forced);
    }

    /** Library "Big" with one long melody (the worker's), then library "Small" with short
        ones, walked: the long one heads the queue. */
    void makeLibraries (int smallFiles = 3)
    {
        const auto bigFolder = folder ("Big");
        big = bigFolder.getChildFile ("Long Melody.mid");
        std::vector<int> notes;
        for (int i = 0; i < 300; ++i)
            notes.push_back (50 + (i * 5) % 19);
        ASSERT_TRUE (MidiFixture::writeMelody (big, notes, 120));
        // The melody must be over the 1,000-byte bound to take the worker path.
        ASSERT_GT (big.getSize(), 1000);

        smallFolder = folder ("Small");
        writeMidiFiles (smallFolder, smallFiles);
        catalogue->addLibraryFolder (bigFolder);
        catalogue->addLibraryFolder (smallFolder);
        walkToEnd();
        // Big is added first, so its file must head the queue; startWorker relies on that file
        // being the first one handed out.
        ASSERT_EQ (catalogue->analysisQueue.front().fullPath, big.getFullPathName());
    }

    const MIDIFileInfo* recordOf (const juce::File& file) const
    {
        const auto position = catalogue->findRecord (file.getFullPathName());
        return position < 0 ? nullptr : &catalogue->allFiles[(size_t) position];
    }

    int analysedSmallRecords() const
    {
        return (int) std::count_if (catalogue->allFiles.begin(), catalogue->allFiles.end(), [] (const MIDIFileInfo& record)
                                    { return record.analyzed && record.libraryName == "Small"; });
    }

    // Both parts are needed: the queue is already empty while the worker still holds the last
    // file.
    bool queueDone() const { return catalogue->analysisQueue.empty() && ! catalogue->isAnalysingInBackground(); }

    /** Timer ticks until done() holds; false after 20 seconds, so a lost result fails fast. */
    bool tickUntil (const std::function<bool()>& done)
    {
        // The deadline turns a lost result into a failure after 20 seconds instead of a hang; the
        // 1 ms sleep gives the worker time between ticks.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (! done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (1ms);
            catalogue->timerStep();
        }
        return true;
    }

    /** The first tick takes the long file to the worker, which reaches the gate. */
    void startWorker()
    {
        // A single tick must hand the file at the queue's front to the worker; waiting for its
        // arrival makes sure it is held before the test acts.
        catalogue->timerStep();
        ASSERT_TRUE (catalogue->isAnalysingInBackground());
        ASSERT_TRUE (gate->waitForArrival());
    }
};

TEST_F (CatalogueAnalysisThreaded, WhileTheWorkerRunsTheQueueWaitsAndTheTicksGoOn)
{
    makeLibraries();
    const auto expected = analysedDirectly (*recordOf (big));
    host.calls.clear();
    startWorker();

    // While the worker is held the ticks keep repainting, but the three short files stay queued,
    // none is analysed and the menus are not updated.
    for (int tick = 0; tick < 5; ++tick)
        catalogue->timerStep();
    EXPECT_TRUE (recordOf (big)->analyzing);
    EXPECT_FALSE (recordOf (big)->analyzed);
    EXPECT_EQ (analysedSmallRecords(), 0);
    EXPECT_EQ (catalogue->analysisQueue.size(), 3u);
    EXPECT_TRUE (catalogue->hasQueuedAnalysis (0));
    EXPECT_EQ (host.count ("menus"), 0);
    EXPECT_GE (host.count ("repaintLibraries"), 5);

    gate->open();
    ASSERT_TRUE (tickUntil ([this]
                            { return ! catalogue->isAnalysingInBackground(); }));
    expectSameAnalysis (*recordOf (big), expected);
    EXPECT_FALSE (recordOf (big)->analyzing);
    EXPECT_EQ (catalogue->libraryProgress (0).analysed, 1);
    EXPECT_EQ (host.count ("menus"), 1);
    // The result counts as one of the tick's two analyses; the next file follows it at once.
    EXPECT_EQ (analysedSmallRecords(), 1);
    EXPECT_EQ (host.count ("sort"), 0);

    // One more tick analyses the remaining two short files, empties the queue and sorts once; the
    // worker ran only once in all.
    catalogue->timerStep();
    EXPECT_EQ (analysedSmallRecords(), 3);
    EXPECT_TRUE (queueDone());
    EXPECT_EQ (host.count ("sort"), 1);
    EXPECT_EQ (*workerRuns, 1);
}

// The queue drained while the worker ran: sorted, filtered and saved only once the result is in.
TEST_F (CatalogueAnalysisThreaded, TheLastResultOfTheQueueSortsAndSavesTheCache)
{
    makeLibraries (0);
    // Pending writes finish before the cache is deleted, so an earlier save cannot bring it back
    // and hide whether the last result wrote it.
    catalogue->waitForStoreWrites();
    store ("filecache.json").deleteFile();
    host.calls.clear();
    startWorker();
    // The queue is already empty, yet while the worker is held there is neither a sort nor a cache
    // file.
    for (int tick = 0; tick < 3; ++tick)
        catalogue->timerStep();
    EXPECT_TRUE (catalogue->analysisQueue.empty());
    EXPECT_EQ (host.count ("sort"), 0);
    catalogue->waitForStoreWrites();
    EXPECT_FALSE (store ("filecache.json").existsAsFile());

    gate->open();
    ASSERT_TRUE (tickUntil ([this]
                            { return queueDone(); }));
    EXPECT_EQ (host.count ("sort"), 1);
    catalogue->waitForStoreWrites();
    EXPECT_TRUE (store ("filecache.json").loadFileAsString().contains ("\"analyzed\": true"));
}

TEST_F (CatalogueAnalysisThreaded, ANewerActionWhileTheWorkerRunsLeavesNothingStale)
{
    enum class Outcome
    {
        onItsRecord,
        dropped
    };
    // onItsRecord cases must find the worker's result on the big file's record wherever it now
    // sits; dropped cases must find no record and no trace of the file in the cache.
    const struct
    {
        const char* name;
        std::function<void()> act;
        Outcome outcome;
    } cases[] = {
        { "sorted", [this]
          {
              catalogue->sortFiles (3, false);
              // The assert makes sure the sort really moved the big file off the front, so the
              // result has to be placed by path and not by position.
              ASSERT_NE (catalogue->allFiles.front().fullPath, big.getFullPathName());
          },
          Outcome::onItsRecord },
        { "filtered out", [this]
          {
              // Searching for Loop leaves only the three short files shown, so the big record is
              // out of filteredFiles when its result arrives.
              host.settings.searchText = "Loop";
              host.filterFiles();
              ASSERT_EQ (catalogue->filteredFiles.size(), 3u);
          },
          Outcome::onItsRecord },
        { "starred", [this]
          {
              const auto position = (size_t) catalogue->findRecord (big.getFullPathName());
              catalogue->allFiles[position].favorite = true;
              catalogue->recordChanged (position);
          },
          Outcome::onItsRecord },
        { "refreshed", [this]
          {
              catalogue->libraryMenuCallback (2, 0);
              walkToEnd();
              // After this menu action and a full walk, the record must no longer be marked as
              // analysing while the worker still holds its result.
              ASSERT_FALSE (recordOf (big)->analyzing);
          },
          Outcome::onItsRecord },
        { "refreshed without its file", [this]
          {
              // The file goes first, so the walk that follows finds the library without it.
              ASSERT_TRUE (big.deleteFile());
              catalogue->libraryMenuCallback (2, 0);
              walkToEnd();
          },
          Outcome::dropped },
        { "library removed", [this]
          { catalogue->libraryMenuCallback (4, 0); },
          Outcome::dropped },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Held after reading, so the analysis computed just below is still the one the worker
        // returns whatever the action does.
        startOver (Hold::afterReading);
        makeLibraries();
        const auto expected = analysedDirectly (*recordOf (big));
        startWorker();

        c.act();
        gate->open();
        ASSERT_TRUE (tickUntil ([this]
                                { return queueDone(); }));

        EXPECT_EQ (*workerRuns, 1);
        EXPECT_EQ (analysedSmallRecords(), 3);
        // No record may stay marked as analysing, and none but the big one may carry its duration,
        // which would mean the result landed on the wrong record.
        for (auto& record : catalogue->allFiles)
        {
            EXPECT_FALSE (record.analyzing);
            if (record.fullPath != big.getFullPathName())
            {
                EXPECT_NE (record.duration, expected.duration) << record.fileName;
            }
        }

        const auto* record = recordOf (big);
        if (c.outcome == Outcome::dropped)
        {
            EXPECT_EQ (record, nullptr);
            catalogue->waitForStoreWrites();
            EXPECT_FALSE (store ("filecache.json").loadFileAsString().contains (big.getFileName()));
            continue;
        }

        ASSERT_NE (record, nullptr);
        expectSameAnalysis (*record, expected);
        // Only the starred case set favorite; the result arriving afterwards must leave it as it
        // was.
        EXPECT_EQ (record->favorite, juce::String (c.name) == "starred");
        EXPECT_EQ (record->libraryName, "Big");

        // The list shows it too, once it is filtered again.
        host.settings.searchText = {};
        // Filtering again copies the records into filteredFiles, which must then show the analysed
        // key.
        host.filterFiles();
        const auto shown = std::find_if (catalogue->filteredFiles.begin(), catalogue->filteredFiles.end(), [this] (const MIDIFileInfo& r)
                                         { return r.fullPath == big.getFullPathName(); });
        ASSERT_NE (shown, catalogue->filteredFiles.end());
        EXPECT_EQ (shown->key, expected.key);
        EXPECT_FALSE (shown->analyzing);
    }
}

// Quitting with the worker held: the editor's saves, then the catalogue goes without waiting
// for the analysis; the record is stored unanalysed and queued again at the next start.
TEST_F (CatalogueAnalysisThreaded, QuitDuringAWorkerAnalysisEndsAtOnceAndKeepsTheRecordUnanalysed)
{
    makeLibraries();
    startWorker();
    // Both saves happen while the worker is held, so the big record is stored unanalysed.
    EXPECT_TRUE (catalogue->saveFileCache());
    EXPECT_TRUE (catalogue->saveLibraries());

    // The reset runs on its own thread so a hang shows up as a timeout; the gate stays shut, so
    // the catalogue must end the worker through its stop flag.
    auto quit = std::async (std::launch::async, [this]
                            { catalogue.reset(); });
    const bool ended = quit.wait_for (10s) == std::future_status::ready;
    EXPECT_TRUE (ended);
    // After a hang, opening the gate lets the worker and the reset finish so get can return.
    if (! ended)
        gate->open();
    quit.get();
    EXPECT_EQ (*workerRuns, 1);

    // A new catalogue loading the saved stores must keep the big record, unanalysed and queued
    // again.
    makeCatalogue();
    analyseWith (Hold::beforeReading);
    catalogue->loadLibraries();
    ASSERT_NE (recordOf (big), nullptr);
    EXPECT_FALSE (recordOf (big)->analyzed);
    EXPECT_FALSE (recordOf (big)->analyzing);
    EXPECT_TRUE (std::any_of (catalogue->analysisQueue.begin(), catalogue->analysisQueue.end(), [this] (const QueuedAnalysis& entry)
                              { return entry.fullPath == big.getFullPathName(); }));
}

// The file as the worker read it decides, as it would have on the message thread; gone before
// the read, the record stays unanalysed and leaves the queue for good in this run.
TEST_F (CatalogueAnalysisThreaded, AFileThatChangesWhileTheWorkerRunsEndsAsOnTheDirectPath)
{
    const struct
    {
        const char* name;
        Hold hold;
        std::function<void (const juce::File&)> change;
    } cases[] = {
        { "vanishes after the read", Hold::afterReading, [] (const juce::File& f)
          { ASSERT_TRUE (f.deleteFile()); } },
        { "shrinks after the read", Hold::afterReading, [] (const juce::File& f)
          { ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), 20), 0); } },
        { "vanishes before the read", Hold::beforeReading, [] (const juce::File& f)
          { ASSERT_TRUE (f.deleteFile()); } },
        { "shrinks before the read", Hold::beforeReading, [] (const juce::File& f)
          { ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), 20), 0); } },
        { "replaced before the read", Hold::beforeReading, [] (const juce::File& f)
          { ASSERT_TRUE (MidiFixture::writeMelody (f, { 61, 63, 66, 68, 70 })); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startOver (c.hold);
        makeLibraries();
        const auto before = *recordOf (big);
        const auto expectedIfRead = analysedDirectly (before);
        startWorker();

        c.change (big);
        // Held after reading, the pre-change analysis is expected; held before reading, the worker
        // reads the changed file, so the direct analysis of the file as it is now is expected.
        const auto expected = c.hold == Hold::afterReading ? expectedIfRead : analysedDirectly (before);
        gate->open();
        ASSERT_TRUE (tickUntil ([this]
                                { return queueDone(); }));
        // Extra ticks would reveal a record that is queued and analysed again.
        for (int tick = 0; tick < 5; ++tick)
            catalogue->timerStep();

        const auto* record = recordOf (big);
        ASSERT_NE (record, nullptr);
        expectSameAnalysis (*record, expected);
        EXPECT_FALSE (record->analyzing);
        // A file that was gone or too short leaves analyzed false, and the library then counts
        // none analysed.
        EXPECT_EQ (catalogue->libraryProgress (0).analysed, expected.analyzed ? 1 : 0);
        EXPECT_EQ (*workerRuns, 1);
        EXPECT_EQ (analysedSmallRecords(), 3);
    }
}

// Absent when its analysis runs, on either path: unanalysed, not counted, not retried, stored
// so; the next start analyses it when it is back and drops it when it is not. A file that is
// there but cannot be read is analysed as before.
TEST_F (CatalogueAnalysisThreaded, AnAbsentFileStaysUnanalysedAcrossASaveAndALoad)
{
    enum class Path
    {
        direct,
        worker
    };
    const struct
    {
        const char* name;
        Path path;
        /** Makes the file absent (or unreadable); the analysis may report it gone itself. */
        std::function<void (const juce::File&)> change;
        // When set, the analyzer returns this instead of its own result, on either path.
        std::optional<AnalysisResult> reported;
        bool absent;
    } cases[] = {
        { "deleted, direct", Path::direct, [] (const juce::File& f)
          { ASSERT_TRUE (f.deleteFile()); },
          {},
          true },
        { "deleted, worker", Path::worker, [] (const juce::File& f)
          { ASSERT_TRUE (f.deleteFile()); },
          {},
          true },
        { "its folder renamed", Path::direct, [] (const juce::File& f)
          { ASSERT_TRUE (f.getParentDirectory().moveFileTo (f.getParentDirectory().getSiblingFile ("Moved"))); },
          {},
          true },
        { "gone when the direct analysis opens it", Path::direct, [] (const juce::File&) {}, AnalysisResult::fileAbsent, true },
        { "gone when the worker opens it", Path::worker, [] (const juce::File&) {}, AnalysisResult::fileAbsent, true },
        { "a folder now", Path::direct, [] (const juce::File& f)
          {
              ASSERT_TRUE (f.deleteFile());
              ASSERT_TRUE (f.createDirectory());
          },
          {},
          false },
        { "not readable", Path::direct, [] (const juce::File& f)
          { ASSERT_EQ (::chmod (f.getFullPathName().toRawUTF8(), 0), 0); },
          {},
          false },
        { "in a folder that cannot be searched", Path::direct, [] (const juce::File& f)
          { ASSERT_EQ (::chmod (f.getParentDirectory().getFullPathName().toRawUTF8(), 0), 0); },
          {},
          false },
    };

    for (const auto& c : cases)
    {
        for (const bool back : { true, false })
        {
            SCOPED_TRACE (juce::String (c.name) + (back ? ", back at the next start" : ", still gone"));
            // A file that was never absent has no still-gone variant, so it runs once only.
            if (! c.absent && ! back)
                continue;
            startOver (Hold::beforeReading, c.reported);
            // Opened at once, so the worker never waits here.
            gate->open();
            // A bound of 0 sends even this small file to the worker; 1 << 20 keeps it on the
            // message thread.
            catalogue->backgroundAnalysisBytes = c.path == Path::worker ? 0 : 1 << 20;

            const auto pack = folder ("Pack");
            const auto file = pack.getChildFile ("Chords Am.mid");
            ASSERT_TRUE (MidiFixture::writeMelody (file, { 57, 60, 64 }));
            catalogue->addLibraryFolder (pack);
            walkToEnd();
            c.change (file);

            {
                // Root reads and searches everything: the analysis runs as a user would
                // (the stores are not written meanwhile by one that may not).
                std::optional<ActingAsUser> user;
                if (! c.absent)
                    user.emplace();
                ASSERT_TRUE (tickUntil ([this]
                                        { return queueDone(); }));
                for (int tick = 0; tick < 5; ++tick)
                    catalogue->timerStep();
            }
            ::chmod (pack.getFullPathName().toRawUTF8(), 0755);

            ASSERT_EQ (catalogue->allFiles.size(), 1u);
            const auto& record = catalogue->allFiles.front();
            EXPECT_EQ (record.analyzed, ! c.absent);
            EXPECT_FALSE (record.analyzing);
            EXPECT_EQ (catalogue->libraryProgress (0).analysed, c.absent ? 0 : 1);
            EXPECT_EQ (catalogue->libraryProgress (0).total, 1);
            // At most one analysis on either path: an absent file is not retried.
            EXPECT_LE (analysed.size(), 1u);
            EXPECT_LE (*workerRuns, 1);
            if (! c.absent)
                continue;

            catalogue->waitForStoreWrites();
            // The absent record is stored with analyzed false.
            EXPECT_TRUE (store ("filecache.json").loadFileAsString().contains ("\"analyzed\": false"));

            // A renamed folder is moved back, and the file rewritten when the case wants it back,
            // before the next start.
            if (pack.getSiblingFile ("Moved").isDirectory())
            {
                ASSERT_TRUE (pack.getSiblingFile ("Moved").moveFileTo (pack));
            }
            if (back && ! file.existsAsFile())
            {
                ASSERT_TRUE (MidiFixture::writeMelody (file, { 57, 60, 64 }));
            }
            if (! back)
                pack.deleteRecursively();

            makeCatalogue();
            analyseWith (Hold::beforeReading);
            catalogue->loadLibraries();
            // Still gone at the next load, the record is dropped altogether.
            if (! back)
            {
                EXPECT_TRUE (catalogue->allFiles.empty());
                continue;
            }
            // Back at the next load, the file is queued once and analysed like any other.
            ASSERT_EQ (catalogue->analysisQueue.size(), 1u);
            ASSERT_TRUE (tickUntil ([this]
                                    { return queueDone(); }));
            ASSERT_EQ (catalogue->allFiles.size(), 1u);
            EXPECT_TRUE (catalogue->allFiles.front().analyzed);
            EXPECT_EQ (catalogue->allFiles.front().key, analysedDirectly (catalogue->allFiles.front()).key);
        }
    }
}

// A real file over the default bound, analysed by the real analysis on the worker: the same
// record as on the message thread, its lines before those of the file queued after it.
TEST_F (CatalogueAnalysisThreaded, AFileOverTheBoundIsAnalysedBesideTheWindowAsOnTheMessageThread)
{
    makeCatalogue();
    EXPECT_EQ (catalogue->backgroundAnalysisBytes, Catalogue::defaultBackgroundAnalysisBytes);
    // The real analysis with the default bound; only the stop flag is passed on.
    catalogue->analyzer = [] (MIDIFileInfo& record, const std::atomic<bool>& stop)
    { return analyzeFile (record, &stop); };

    const auto hugeFolder = folder ("Huge");
    const auto huge = hugeFolder.getChildFile ("Huge Song.mid");
    // 1 << 20 bytes of note pairs, well over the default bound.
    ASSERT_TRUE (writeNotePairs (huge, 1 << 20));
    const auto after = folder ("After");
    writeMidiFiles (after, 1, "Short");
    catalogue->addLibraryFolder (hugeFolder);
    catalogue->addLibraryFolder (after);
    walkToEnd();
    const auto expected = analysedDirectly (*recordOf (huge));
    ASSERT_TRUE (expected.analyzed);

    // Capture starts before the first tick, so the worker's lines are caught;
    // captureDiagnosticLines writes out what was queued before.
    captureDiagnosticLines();
    catalogue->timerStep();
    EXPECT_TRUE (catalogue->isAnalysingInBackground());
    EXPECT_TRUE (recordOf (huge)->analyzing);
    const bool done = tickUntil ([this]
                                 { return queueDone(); });
    // The capture ends before the assert, so a failed wait does not leave standard error captured.
    const auto lines = capturedDiagnosticLines();
    ASSERT_TRUE (done);

    expectSameAnalysis (*recordOf (huge), expected);
    const auto hugeLast = lines.find ("[ChordDetect] Huge Song.mid");
    const auto shortFirst = lines.find ("[ANALYSIS DEBUG] File: Short000.mid");
    ASSERT_NE (hugeLast, std::string::npos);
    ASSERT_NE (shortFirst, std::string::npos);
    // The huge file's chord line must come before the short file's first analysis line, so the
    // short file is analysed only once the worker's result is in.
    EXPECT_LT (hugeLast, shortFirst);
}
} // namespace corvanta::test
