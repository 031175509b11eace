/*
 * Times what the editor's message thread spends over large catalogues built on disk, with real
 * MIDI files and prewritten cache and library stores. BenchLibrary writes the files and stores
 * into a temporary home. TickingEditor stops the editor's timer so each benchmark calls
 * timerCallback itself, then pumps the message loop until both filter boxes' wrapped handlers have
 * run. Each benchmark records its own durations and reports a median beside the framework's
 * numbers. Standard error is redirected for the run, to nowhere or to a reader of fixed speed.
 */
#include "editor/CorvantaEditor.h"
#include "fixtures/MidiFixture.h"
#include "fixtures/TempHome.h"

#include "StandardErrorToNull.h"
#include "StandardErrorToSlowReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace corvanta
{
namespace
{
    /** A home with one library folder of real MIDI files named like a sample pack, and
        stores that catalogue them. */
    class BenchLibrary
    {
    public:
        // The first `unanalysed` records are written as unanalysed and the rest as analysed. Every
        // file holds the same bytes.
        BenchLibrary (int fileCount, int unanalysed)
            : folder (home.folder().getChildFile ("Deep House MIDI Pack"))
        {
            static const char* words[] { "Bassline", "Chords", "Lead", "Pad", "Arp", "Pluck", "Melody", "Kick", "Hi-Hat", "Piano", "Rhodes", "Strings", "Riser", "Intro", "Drop", "Groove" };
            static const char* keys[] { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

            test::MidiFixture midi;
            // One small MIDI sequence is serialised once and written to every file.
            midi.track (0).tempo (0, 500000).note (1, 57, 90, 0, 240).note (1, 60, 90, 0, 240).note (1, 64, 90, 0, 240).note (1, 62, 100, 480, 480);
            const auto bytes = midi.toBytes();

            juce::MemoryOutputStream cache;
            cache << "{\n  \"files\": [\n";
            for (int i = 0; i < fileCount; ++i)
            {
                // Even twelves get a minor "m". For example, i = 5 gives "Fm", and i = 17 gives
                // "F".
                const auto key = juce::String (keys[i % 12]) + ((i / 12) % 2 == 0 ? "m" : "");
                const auto name = juce::String (words[i % 16]) + "_" + key + "_" + juce::String (90 + i % 50) + "bpm_" + juce::String (i) + ".mid";
                // Files are spread over 40 subfolders named "Part 0" to "Part 39".
                const auto file = folder.getChildFile ("Part " + juce::String (i % 40)).getChildFile (name);
                test::writeBytes (file, bytes.getData(), bytes.getSize());

                // For example, with unanalysed = 2,000, records 0 to 1,999 get key "---", an empty
                // relative key and duration 0.
                const bool analysed = i >= unanalysed;
                cache << "    {\n"
                      << "      \"fullPath\": \"" << file.getFullPathName() << "\",\n"
                      << "      \"fileName\": \"" << name << "\",\n"
                      << "      \"libraryName\": \"" << folder.getFileName() << "\",\n"
                      << "      \"key\": \"" << (analysed ? juce::String (keys[i % 12]) + " Minor" : juce::String ("---")) << "\",\n"
                      << "      \"relativeKey\": \"" << (analysed ? "C/Am" : "") << "\",\n"
                      << "      \"duration\": " << (analysed ? 2.0 : 0.0) << ",\n"
                      << "      \"durationBeats\": 4.0,\n"
                      << "      \"bpm\": 120.0,\n"
                      << "      \"fileSize\": " << (int) bytes.getSize() << ",\n"
                      << "      \"instrument\": \"Acoustic Grand Piano\",\n"
                      << "      \"mood\": \"Dark\",\n"
                      << "      \"analyzed\": " << (analysed ? "true" : "false") << ",\n"
                      << "      \"containsChords\": true,\n"
                      << "      \"containsSingleNotes\": true,\n"
                      << "      \"tags\": []\n"
                      << "    }" << (i + 1 < fileCount ? "," : "") << "\n";
            }
            cache << "  ],\n  \"cacheVersion\": 4\n}";

            const auto stores = home.storeFolder();
            stores.createDirectory();
            stores.getChildFile ("filecache.json").replaceWithText (cache.toString());
            stores.getChildFile ("libraries.json").replaceWithText ("{ \"libraries\": [ { \"name\": \"" + folder.getFileName() + "\", \"path\": \"" + folder.getFullPathName() + "\", \"enabled\": true } ] }");
            // The text is kept so restoreCache can rewrite the file cache after an editor changes
            // it.
            cacheText = cache.toString();
        }

        /** Puts the stores back as they were before an editor rewrote them. */
        void restoreCache() const
        {
            home.storeFolder().getChildFile ("filecache.json").replaceWithText (cacheText);
        }

        // Declared first, so it is constructed before the home and editors need the message
        // manager, and destroyed last. The folder's initializer reads home, which is declared
        // before it.
        juce::ScopedJuceInitialiser_GUI gui;
        test::TempHome home;
        juce::File folder;
        juce::String cacheText;
    };

    // Runs the dispatch loop without waiting, up to maxMessages times, stopping early once done
    // returns true. With a predicate that always returns false, it simply pumps a fixed number of
    // times.
    void pumpUntil (const std::function<bool()>& done, int maxMessages = 64)
    {
        for (int i = 0; i < maxMessages && ! done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    // Takes a copy so the caller's order is kept. It returns the upper median for even counts and
    // 0 for an empty list.
    double medianOf (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    /** An editor over the library, its timer stopped so the benchmark drives the ticks,
        counting the filter boxes' handler calls. */
    struct TickingEditor
    {
        // Declared before the editor, so it exists when the editor's initializer is given it.
        TessaroDetector::TessaroPlugin player;
        std::unique_ptr<CorvantaEditor> editor = std::make_unique<CorvantaEditor> (player);
        int handlersRun = 0;

        TickingEditor()
        {
            editor->stopTimer();
            // Drains the messages the construction posted, so they are not charged to the first
            // tick.
            pumpUntil ([]
                       { return false; },
                       16);
            // Each handler is wrapped with its original captured by value, so the count rises and
            // the editor's own behaviour still runs.
            for (auto* box : { &editor->keyFilterCombo, &editor->tagFilterCombo })
                box->onChange = [this, original = box->onChange]
                {
                    ++handlersRun;
                    original();
                };
        }

        /** One tick with the menu rebuilds it causes and the two filter runs and UI-state
            saves their notifications bring; in milliseconds. */
        double tick()
        {
            // The count is reset before each tick so the pump below waits for this tick's two
            // handler runs.
            handlersRun = 0;
            const auto start = std::chrono::steady_clock::now();
            editor->timerCallback();
            // The tick's time includes this pumping, which stops after 64 messages if the handlers
            // never both run.
            pumpUntil ([this]
                       { return handlersRun >= 2; });
            return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        }
    };

    // Every tick analyses two files; every 25th saves the cache as well.
    void runTicksWithAnalysis (benchmark::State& state)
    {
        const auto records = (int) state.range (0);
        // One fifth of the records start unanalysed: 2,000 of 10,000, or 20,000 of 100,000.
        BenchLibrary library (records, records / 5);
        TickingEditor ticking;

        std::vector<double> ticks;
        for (auto _ : state)
        {
            ticks.push_back (ticking.tick());
            // If fewer than two handlers ran, the tick missed the work being measured, so the run
            // is marked as failed.
            if (ticking.handlersRun < 2)
                state.SkipWithError ("the filter boxes' handlers did not run");
        }

        state.counters["median_ms"] = medianOf (ticks);
        state.counters["max_ms"] = *std::max_element (ticks.begin(), ticks.end());
        state.counters["ticks_over_50ms"] = (double) std::count_if (ticks.begin(), ticks.end(), [] (double t)
                                                                    { return t > 50.0; });
        state.counters["listed"] = (double) ticking.editor->catalogue.filteredFiles.size();
    }

    // Standard error is discarded, so only the tick's own work is timed.
    void BM_TimerTickWithAnalysis (benchmark::State& state)
    {
        StandardErrorToNull quiet;
        runTicksWithAnalysis (state);
    }

    // The same with standard error read at 20 MB/s, as a terminal reads it.
    void BM_TimerTickWithAnalysisToSlowReader (benchmark::State& state)
    {
        // The argument is the reader's speed in bytes per second.
        StandardErrorToSlowReader terminal (20.0e6);
        runTicksWithAnalysis (state);
    }

    // A walk of a new library beside 100,000 analysed records: each tick walks 25 files,
    // filters, and analyses two of the files walked before.
    void BM_TimerTickWalkingBeside100000Records (benchmark::State& state)
    {
        StandardErrorToNull quiet;
        BenchLibrary library (100000, 0);
        const auto fresh = library.home.folder().getChildFile ("New Pack");
        {
            test::MidiFixture midi;
            midi.track (0).tempo (0, 500000).note (1, 60, 90, 0, 480).note (1, 64, 90, 480, 480);
            const auto bytes = midi.toBytes();
            // 10,000 new files, so the walk is still running after all 200 timed ticks.
            for (int i = 0; i < 10000; ++i)
                test::writeBytes (fresh.getChildFile ("Walked Lead " + juce::String (i) + ".mid"), bytes.getData(), bytes.getSize());
        }

        TickingEditor ticking;
        ticking.editor->catalogue.addLibraryFolder (fresh);
        // Drains the messages caused by adding the folder before the timed ticks start.
        pumpUntil ([]
                   { return false; },
                   16);

        std::vector<double> ticks;
        for (auto _ : state)
        {
            ticks.push_back (ticking.tick());
            // Flags the run if the walk finished, because later ticks would no longer include
            // walking.
            if (! ticking.editor->catalogue.isScanning)
                state.SkipWithError ("the walk ended early");
        }

        state.counters["median_ms"] = medianOf (ticks);
        state.counters["max_ms"] = *std::max_element (ticks.begin(), ticks.end());
        state.counters["ticks_over_50ms"] = (double) std::count_if (ticks.begin(), ticks.end(), [] (double t)
                                                                    { return t > 50.0; });
        state.counters["listed"] = (double) ticking.editor->catalogue.filteredFiles.size();
    }

    void BM_ConstructFromStoresOf100000Records (benchmark::State& state)
    {
        StandardErrorToNull quiet;
        BenchLibrary library (100000, 0);
        TessaroDetector::TessaroPlugin player;

        std::vector<double> constructions, firstNotifications;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            auto editor = std::make_unique<CorvantaEditor> (player);
            const auto built = std::chrono::steady_clock::now();
            // Time after construction covers eight passes of the message loop.
            pumpUntil ([]
                       { return false; },
                       8);
            const auto settled = std::chrono::steady_clock::now();
            constructions.push_back (std::chrono::duration<double, std::milli> (built - start).count());
            firstNotifications.push_back (std::chrono::duration<double, std::milli> (settled - built).count());

            state.PauseTiming();
            // This counter is overwritten on each iteration, so it reports the last editor built.
            state.counters["listed"] = (double) editor->catalogue.filteredFiles.size();
            editor.reset();
            // Rewrites the file cache untimed so every construction loads the same stores.
            library.restoreCache();
            state.ResumeTiming();
        }

        state.counters["construct_median_ms"] = medianOf (constructions);
        state.counters["first_notifications_median_ms"] = medianOf (firstNotifications);
    }
    /** The editor over the stores of 100,000 analysed records, settled. */
    struct EditorOf100000Records
    {
        // Declared first, so standard error is silenced while the library and editor are built and
        // until they are destroyed.
        StandardErrorToNull quiet;
        BenchLibrary library { 100000, 0 };
        TessaroDetector::TessaroPlugin player;
        std::unique_ptr<CorvantaEditor> editor = std::make_unique<CorvantaEditor> (player);

        EditorOf100000Records()
        {
            pumpUntil ([]
                       { return false; },
                       16);
        }
    };

    // From a sort picked in the box to the list holding the new order: the box's handler
    // sorts, filters, updates the list and saves the UI state.
    void BM_SortChoiceAt100000Records (benchmark::State& state)
    {
        EditorOf100000Records e;
        auto& box = e.editor->sortCombo;
        std::vector<double> picks;
        int id = 1;
        for (auto _ : state)
        {
            // Cycles the ids 2, 3, 1, 2, … so each pick differs from the one before.
            id = id % 3 + 1;
            const auto start = std::chrono::steady_clock::now();
            // With sendNotificationSync the handler runs inside this call, so no message pumping
            // is needed.
            box.setSelectedId (id, juce::sendNotificationSync);
            picks.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }
        state.counters["median_ms"] = medianOf (picks);
    }

    // One keystroke in the search box until the list shows its result: the text editor's
    // change message, the filter run, the list update and the UI-state save. Typing "bass"
    // and deleting it again, one character at a time.
    void BM_SearchKeystrokeAt100000Records (benchmark::State& state)
    {
        EditorOf100000Records e;
        auto& search = e.editor->searchBox;
        int changes = 0;
        // The handler is wrapped so each change message can be counted, while the original handler
        // still runs.
        search.onTextChange = [&changes, original = search.onTextChange]
        {
            ++changes;
            original();
        };

        // The eight texts type "bass" and delete it again; 40 iterations run through the cycle
        // five times.
        static const char* texts[] { "b", "ba", "bas", "bass", "bas", "ba", "b", "" };
        std::vector<double> strokes;
        size_t next = 0;
        for (auto _ : state)
        {
            const int before = changes;
            const auto start = std::chrono::steady_clock::now();
            search.setText (texts[next++ % 8], true);
            // Pumps until this keystroke's change message has reached the handler.
            pumpUntil ([&]
                       { return changes > before; });
            strokes.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }
        state.counters["median_ms"] = medianOf (strokes);
        state.counters["listed"] = (double) e.editor->catalogue.filteredFiles.size();
    }
} // namespace

// UseRealTime reports wall-clock time, which includes time spent in the message loop.
BENCHMARK (BM_TimerTickWithAnalysis)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (200);
BENCHMARK (BM_TimerTickWithAnalysisToSlowReader)->Arg (10000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (200);
BENCHMARK (BM_TimerTickWalkingBeside100000Records)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (200);
BENCHMARK (BM_SortChoiceAt100000Records)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (12);
BENCHMARK (BM_SearchKeystrokeAt100000Records)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (40);
BENCHMARK (BM_ConstructFromStoresOf100000Records)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
} // namespace corvanta
