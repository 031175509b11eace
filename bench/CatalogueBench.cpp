/*
 * Builds a shared temporary home holding 100,000 empty MIDI-named files, with their library list
 * and file cache saved through a Catalogue, then times catalogue work against it. Each benchmark
 * builds its own BenchCatalogueHost and Catalogue and points the host back at the catalogue before
 * any other call. Most benchmarks copy the shared records straight into allFiles instead of
 * loading them. The walk and analysis benchmarks pause timing around setup, waits and restarts, so
 * only one message-thread step is timed. The memory benchmarks read resident size from /proc and
 * heap use from glibc's mallinfo2.
 */
#include "BenchCatalogueHost.h"
#include "StandardErrorToNull.h"
#include "catalogue/Catalogue.h"
#include "fixtures/MidiFixture.h"
#include "fixtures/TempHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <random>
#include <thread>
#include <unistd.h>

namespace corvanta
{
namespace
{
    // The loads check for exactly this many records, and the memory benchmark divides its byte
    // counts by it.
    static constexpr int recordCount = 100000;

    // Builds a pack-style name from the shared generator. The index is appended last, so names
    // stay unique even when the random parts repeat.
    juce::String sampleName (std::mt19937& random, int index)
    {
        static const char* words[] = { "Bass", "Bassline", "Lead", "Pad", "Piano", "Keys", "Arp", "Pluck", "Chords", "Melody", "Kick", "Hi-Hat", "Deep House", "Trap", "Loop", "Intro", "Drop", "Strings" };
        // The empty entry is skipped by the check below, so some names carry no key.
        static const char* keys[] = { "Am", "C", "F#m", "Gmaj", "Dbm", "E", "Bb_Minor", "" };
        // Reduces the generator's output modulo n. n must be nonzero and at most the table size.
        auto pick = [&random] (int n)
        { return (int) (random() % (unsigned) n); };

        juce::String name;
        name << "Pack_" << words[pick (18)] << "_" << words[pick (18)];
        if (auto* key = keys[pick (8)]; *key != 0)
            name << "_" << key;
        // The tempo ranges from 70 to 169. For example, pick returning 54 gives "_124BPM_"
        // followed by the index and ".mid".
        name << "_" << (70 + pick (100)) << "BPM_" << index << ".mid";
        return name;
    }

    /** HOME in a temporary folder with a library of 100,000 (empty) files and their cache. */
    struct Environment
    {
        // A TempHome member is declared so the temporary folder exists before the constructor body
        // builds the library path inside it.
        test::TempHome home;
        juce::File library;
        // Kept in memory so the benchmarks can copy the records into a catalogue without loading
        // the stores.
        std::vector<MIDIFileInfo> records;

        Environment()
        {
            library = home.folder().getChildFile ("Packs").getChildFile ("Deep House MIDI");
            library.createDirectory();

            // A fixed seed gives the same names on every run.
            std::mt19937 random (7);
            records.reserve (recordCount);
            for (int i = 0; i < recordCount; ++i)
            {
                MIDIFileInfo record;
                record.fileName = sampleName (random, i);
                record.fullPath = library.getChildFile (record.fileName).getFullPathName();
                record.libraryName = library.getFileName();
                // Every third record has no key: i = 0, 3, 6 get "---", and the rest get "A
                // Minor".
                record.key = i % 3 == 0 ? "---" : "A Minor";
                record.relativeKey = "C/Am";
                // Durations cycle through 17 values from 7.5 to 11.5. For example, i = 20 gives
                // 7.5 + 3 * 0.25 = 8.25.
                record.duration = 7.5 + (double) (i % 17) * 0.25;
                record.durationBeats = 16.0;
                record.bpm = 124.0;
                record.fileSize = 1024 + i;
                record.instrument = "Electric Piano 1";
                record.mood = "Calm";
                // Every tenth record (i = 0, 10, 20, …) stays unanalysed.
                record.analyzed = i % 10 != 0;
                record.containsChords = true;
                record.tags = { "A Minor", "Bass", "124 BPM" };
                records.push_back (record);

                // An empty file is created so the record's path exists on disk. A failed open is
                // ignored.
                if (auto* file = std::fopen (record.fullPath.toRawUTF8(), "w"))
                    std::fclose (file);
            }

            // The catalogue is constructed over the host, and only then is the host given its
            // pointer. Every benchmark below repeats this order.
            BenchCatalogueHost host;
            Catalogue catalogue (host);
            host.catalogue = &catalogue;
            catalogue.libraries = { { library.getFileName(), library.getFullPathName(), true, 0, false } };
            catalogue.allFiles = records;
            // Both stores are written under the temporary home, where the load benchmarks expect
            // to find all recordCount records.
            catalogue.saveLibraries();
            catalogue.saveFileCache();
        }
    };

    // A function-local static, built on the first call only and shared by every benchmark that
    // calls this afterwards.
    Environment& environment()
    {
        static Environment shared;
        return shared;
    }

    // Multiplies the second field of /proc/self/statm (resident pages) by the page size. It yields
    // 0 when the file cannot be read, because a failed extraction leaves resident at 0.
    size_t residentBytes()
    {
        long pages = 0, resident = 0;
        std::ifstream statm ("/proc/self/statm");
        statm >> pages >> resident;
        return (size_t) resident * (size_t) sysconf (_SC_PAGESIZE);
    }
} // namespace

static void BM_LoadLibraries100k (benchmark::State& state)
{
    // Builds the shared environment before the loop so its setup is not timed.
    environment();
    for (auto _ : state)
    {
        BenchCatalogueHost host;
        host.filterForReal = true;
        Catalogue catalogue (host);
        host.catalogue = &catalogue;
        catalogue.loadLibraries();
        // Keeps the loaded vector observable so the load is not optimised away.
        benchmark::DoNotOptimize (catalogue.allFiles.data());
        if (catalogue.allFiles.size() != (size_t) recordCount)
            state.SkipWithError ("records missing");
    }
}
BENCHMARK (BM_LoadLibraries100k)->Unit (benchmark::kMillisecond)->Iterations (3);

static void BM_SaveFileCache100k (benchmark::State& state)
{
    auto& env = environment();
    BenchCatalogueHost host;
    Catalogue catalogue (host);
    host.catalogue = &catalogue;
    // Each iteration saves the same 100,000 copied records through one catalogue.
    catalogue.allFiles = env.records;

    for (auto _ : state)
        if (! catalogue.saveFileCache())
            state.SkipWithError ("save failed");
}
BENCHMARK (BM_SaveFileCache100k)->Unit (benchmark::kMillisecond)->Iterations (10);

// What the tick that saves the cache spends on the message thread: the copy for the writer,
// of every record after they moved (range 1) or of the two analysed since (range 0).
static void BM_SaveFileCacheInBackground100k (benchmark::State& state)
{
    auto& env = environment();
    BenchCatalogueHost host;
    Catalogue catalogue (host);
    host.catalogue = &catalogue;
    catalogue.allFiles = env.records;
    // Argument 0 or 1, registered below, chooses whether the records are re-sorted before each
    // save.
    const bool recordsMoved = state.range (0) != 0;

    // Holds each call's own timing and also serves as the iteration counter for the sort flag and
    // the changed positions.
    std::vector<double> calls;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Waits out the previous iteration's background write so it does not overlap the timed
        // call.
        catalogue.waitForStoreWrites();
        if (recordsMoved)
            catalogue.sortFiles (3, calls.size() % 2 == 0);
        for (size_t i = 0; i < 2; ++i)
        {
            // Iteration 0 changes records 0 and 1, and iteration 3 changes records 6 and 7.
            const auto position = (calls.size() * 2 + i) % catalogue.allFiles.size();
            catalogue.allFiles[position].mood = "Changed";
            catalogue.recordChanged (position);
        }
        state.ResumeTiming();
        // The call is also timed here so a median can be reported beside the framework's mean.
        const auto start = std::chrono::steady_clock::now();
        catalogue.saveFileCacheInBackground();
        calls.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    // Lets the last background write finish before the catalogue is destroyed.
    catalogue.waitForStoreWrites();
    std::sort (calls.begin(), calls.end());
    // This is the upper median; with 10 iterations it is the sixth smallest value.
    state.counters["median_ms"] = calls[calls.size() / 2];
}
BENCHMARK (BM_SaveFileCacheInBackground100k)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (10);

static void BM_WalkStepOf25NewFiles (benchmark::State& state)
{
    auto& env = environment();
    auto fresh = env.home.folder().getChildFile ("Packs").getChildFile ("New Pack");
    fresh.createDirectory();
    std::mt19937 random (3);
    // 2,500 empty files are created from seed 3, in a folder beside the shared library.
    for (int i = 0; i < 2500; ++i)
        if (auto* file = std::fopen (fresh.getChildFile (sampleName (random, i)).getFullPathName().toRawUTF8(), "w"))
            std::fclose (file);

    BenchCatalogueHost host;
    Catalogue catalogue (host);
    host.catalogue = &catalogue;
    catalogue.allFiles = env.records;
    catalogue.libraries = { { env.library.getFileName(), env.library.getFullPathName(), true, recordCount, false } };
    catalogue.addLibraryFolder (fresh);

    for (auto _ : state)
    {
        state.PauseTiming();
        // Starts the walk again whenever the previous one has ended, outside the timed region.
        if (! catalogue.isScanning)
            catalogue.libraryMenuCallback (2, 1);
        // The walk's thread reads the folder; the tick's share is what is timed.
        catalogue.waitForWalkStep (10000);
        state.ResumeTiming();
        // Only this step on the calling thread is timed.
        catalogue.walkStep();
    }
}
BENCHMARK (BM_WalkStepOf25NewFiles)->Unit (benchmark::kMicrosecond)->Iterations (99);

// A disk of 30 reads a second (a USB stick, a network share): the longest walk step on the
// message thread while the walk's thread waits on every read.
static void BM_WalkStepOnASlowDisk (benchmark::State& state)
{
    // Uses its own home instead of the shared environment, so only the 300 files below are walked.
    test::TempHome home;
    auto pack = home.folder().getChildFile ("Slow Pack");
    pack.createDirectory();
    for (int i = 0; i < 300; ++i)
        if (auto* file = std::fopen (pack.getChildFile ("Loop " + juce::String (i) + ".mid").getFullPathName().toRawUTF8(), "w"))
            std::fclose (file);

    BenchCatalogueHost host;
    host.filterForReal = true;
    Catalogue catalogue (host);
    host.catalogue = &catalogue;
    // Sleeps 33 ms on each read, which is about 30 reads a second.
    catalogue.walkReadHook = [] (const std::string&)
    { std::this_thread::sleep_for (std::chrono::milliseconds (33)); };
    catalogue.addLibraryFolder (pack);

    double longest = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        catalogue.walkStep();
        // The longest single step is tracked by hand, since the framework reports only the mean.
        longest = std::max (longest, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        // The untimed 20 ms pause gives the walk's thread time to read between steps.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        state.ResumeTiming();
    }
    state.counters["longest_step_ms"] = longest;
    state.counters["files_found"] = (double) catalogue.allFiles.size();
}
BENCHMARK (BM_WalkStepOnASlowDisk)->Unit (benchmark::kMicrosecond)->Iterations (100);

// Ordinary files analysed by the timer's step beside 50,000 analysed records, the filter and
// both menus run after each step as the editor runs them.
static void BM_AnalysisStepBeside50k (benchmark::State& state)
{
    auto& env = environment();
    const auto pack = env.home.folder().getChildFile ("Packs").getChildFile ("Small Pack");
    for (int i = 0; i < 200; ++i)
        test::MidiFixture::writeMelody (pack.getChildFile ("Melody " + juce::String (i) + ".mid"), { 57, 60, 64, 67, 69, 72, 76, 79 }, 240);

    // Silences standard error for the whole benchmark.
    StandardErrorToNull silence;
    BenchCatalogueHost host;
    host.filterForReal = true;
    host.filterAfterMenus = true;
    Catalogue catalogue (host);
    host.catalogue = &catalogue;
    // Only the first 50,000 shared records are copied, and each is marked analysed so only the new
    // pack's files queue.
    catalogue.allFiles.assign (env.records.begin(), env.records.begin() + 50000);
    for (auto& record : catalogue.allFiles)
        record.analyzed = true;
    catalogue.libraries = { { env.library.getFileName(), env.library.getFullPathName(), true, 50000, false } };
    catalogue.addLibraryFolder (pack);

    juce::int64 analysed = 0;
    for (auto _ : state)
    {
        // When the queue is empty, the walk is restarted and run to its end untimed. This refills
        // the queue before the timed step.
        if (catalogue.isScanning || catalogue.analysisQueue.empty())
        {
            state.PauseTiming();
            if (! catalogue.isScanning)
                catalogue.libraryMenuCallback (2, 1);
            while (catalogue.isScanning)
                catalogue.walkStep();
            state.ResumeTiming();
        }
        const auto queued = catalogue.analysisQueue.size();
        catalogue.analysisStep();
        // The count is the queue's shrinkage across one step, summed over all iterations.
        analysed += (juce::int64) (queued - catalogue.analysisQueue.size());
    }
    catalogue.waitForStoreWrites();
    // kIsRate divides the total by the measured time, giving files per second.
    state.counters["files_per_second"] = benchmark::Counter ((double) analysed, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_AnalysisStepBeside50k)->Unit (benchmark::kMillisecond)->Iterations (300);

static void BM_ResidentMemoryOfLoadedCatalogue (benchmark::State& state)
{
    environment();
    for (auto _ : state)
    {
        // Returns freed heap to the system first, so the resident size before the load is not
        // inflated by earlier benchmarks.
        malloc_trim (0);
        const auto before = residentBytes();
        // uordblks is the number of bytes held in allocated heap blocks.
        const auto heapBefore = mallinfo2().uordblks;

        BenchCatalogueHost host;
        auto catalogue = std::make_unique<Catalogue> (host);
        host.catalogue = catalogue.get();
        catalogue->loadLibraries();
        malloc_trim (0);

        const auto after = residentBytes();
        const auto heapAfter = mallinfo2().uordblks;
        // For example, 80,000,000 more bytes resident gives 800 bytes per record.
        state.counters["resident_bytes_per_record"] = (double) (after - before) / recordCount;
        state.counters["heap_bytes_per_record"] = (double) (heapAfter - heapBefore) / recordCount;
    }
}
BENCHMARK (BM_ResidentMemoryOfLoadedCatalogue)->Unit (benchmark::kMillisecond)->Iterations (1);

// A cache of about 200 MB whose files are gone but for 13: what the load keeps resident
// once the parsed text is freed (no trimming here but the load's own).
static void BM_ResidentAfterLoadingALargeCacheOfFewRecords (benchmark::State& state)
{
    test::TempHome home;
    const auto library = home.folder().getChildFile ("Pack");
    library.createDirectory();
    {
        const auto stores = home.storeFolder();
        stores.createDirectory();
        // The stream lives in this block, so the cache is flushed and closed before the timed load
        // reads it.
        juce::FileOutputStream cache (stores.getChildFile ("filecache.json"));
        cache << "{\n  \"files\": [\n";
        static constexpr int records = 330000;
        for (int i = 0; i < records; ++i)
        {
            const auto file = library.getChildFile ("Deep House Chords Pack Cm 124 BPM Loop " + juce::String (i) + ".mid");
            // Files are created only for i = 0, 25,000, …, 300,000: that is 13 indices, because
            // 325,000 gives a quotient of 13.
            if (i % 25000 == 0 && i / 25000 < 13)
                file.create();
            cache << "    {\n      \"fullPath\": \"" << file.getFullPathName() << "\",\n      \"fileName\": \"" << file.getFileName()
                  << "\",\n      \"libraryName\": \"Pack\",\n      \"key\": \"C Minor\",\n      \"relativeKey\": \"D#/Cm\",\n"
                  << "      \"duration\": 7.75,\n      \"durationBeats\": 16.0,\n      \"bpm\": 124.0,\n      \"fileSize\": 2048,\n"
                  << "      \"instrument\": \"Electric Piano 1\",\n      \"mood\": \"Calm\",\n      \"analyzed\": true,\n"
                  << "      \"containsChords\": true,\n      \"containsSingleNotes\": false,\n      \"tags\": [\n        \"Chords\"\n      ]\n    }"
                  << (i + 1 < records ? ",\n" : "\n");
        }
        cache << "  ],\n  \"cacheVersion\": 4\n}";
        stores.getChildFile ("libraries.json").replaceWithText ("{ \"libraries\": [ { \"name\": \"Pack\", \"path\": \"" + library.getFullPathName() + "\", \"enabled\": true } ] }");
        // Reports the cache file's size in megabytes.
        state.counters["cache_MB"] = (double) stores.getChildFile ("filecache.json").getSize() / 1.0e6;
    }

    for (auto _ : state)
    {
        // Only trims before the load; any trimming afterwards is left to the load itself.
        malloc_trim (0);
        const auto before = residentBytes();
        BenchCatalogueHost host;
        auto catalogue = std::make_unique<Catalogue> (host);
        host.catalogue = catalogue.get();
        catalogue->loadLibraries();
        state.counters["records"] = (double) catalogue->allFiles.size();
        // Both sizes are converted to double before subtracting, so a smaller resident size after
        // the load reads as negative rather than wrapping.
        state.counters["resident_MB_added"] = ((double) residentBytes() - (double) before) / 1.0e6;
    }
}
BENCHMARK (BM_ResidentAfterLoadingALargeCacheOfFewRecords)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace corvanta
