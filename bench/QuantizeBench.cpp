#include "AllocationCounter.h"
#include "StandardErrorToNull.h"
#include "analysis/MidiFileReader.h"
#include "editor/CorvantaEditor.h"
#include "editor/QuantizeMenu.h"
#include "fixtures/MidiFixture.h"
#include "fixtures/TempHome.h"
#include "playback/QuantizeSequence.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace corvanta
{
namespace
{
    /** A 20-track song of 20,000 played (not grid-exact) notes, with a tempo ramp and
        controller moves. */
    void twentyTrackSong (test::MidiFixture& midi)
    {
        for (int i = 0; i < 64; ++i)
            midi.track (0).tempo (i * 1920, 500000 - i * 1000);
        juce::Random random (7);
        for (int t = 0; t < 20; ++t)
        {
            auto& track = midi.track (t + 1);
            const int channel = t % 16 + 1;
            for (int n = 0; n < 1000; ++n)
            {
                const int tick = n * 120 + random.nextInt (41); // 20 ticks either side of a sixteenth
                track.note (channel, 36 + random.nextInt (60), 40 + random.nextInt (80), tick, 30 + random.nextInt (400));
                if (n % 5 == 0)
                    track.event (juce::MidiMessage::controllerEvent (channel, 1, n % 128), tick);
            }
        }
    }

    /** 200 tracks, each a tempo map of 2,000 changes over the same stretch of time, and one
        note: about 2.8 MB. */
    void tempoMapOverTwoHundredTracks (test::MidiFixture& midi)
    {
        for (int t = 0; t < 200; ++t)
        {
            auto& track = midi.track (t);
            for (int i = 0; i < 2000; ++i)
                track.tempo (i * 48 + t % 48, 400000 + (i * 37 + t * 11) % 200000);
            track.note (t % 16 + 1, 40 + t % 60, 100, 1000 + t * 13, 240);
        }
    }

    /** Just under the reader's bound of events: ten tracks of sixteenths played up to 40 ticks
        late, now and then one held over the next three; 3,999,981 events in about 15 MB. */
    void largestAcceptedFile (test::MidiFixture& midi)
    {
        midi.track (0).tempo (0, 500000);
        for (int t = 0; t < 10; ++t)
        {
            auto& track = midi.track (t);
            const int channel = t + 1;
            track.program (channel, t * 8, 0);
            for (int n = 0; n < 199998; ++n)
            {
                const int note = 36 + (n * 7 + t * 5) % 48;
                const int length = n % 50 == 0 ? 400 : 100;
                track.note (channel, note, 60 + n % 60, n * 120 + (n * 13 + t) % 41, length);
            }
        }
    }

    /** A home whose one library holds one file, previewed in an editor. */
    struct QuantizeHome
    {
        explicit QuantizeHome (const std::function<void (test::MidiFixture&)>& build)
        {
            const auto folder = home.folder().getChildFile ("Song Library");
            song = folder.getChildFile ("Song.mid");

            test::MidiFixture midi;
            build (midi);
            midi.writeTo (song);

            const auto stores = home.storeFolder();
            stores.createDirectory();
            stores.getChildFile ("libraries.json").replaceWithText ("{ \"libraries\": [ { \"name\": \"Song Library\", \"path\": \"" + folder.getFullPathName() + "\", \"enabled\": true } ] }");
            stores.getChildFile ("filecache.json").replaceWithText ("{ \"files\": [ { \"fullPath\": \"" + song.getFullPathName() + "\", \"fileName\": \"Song.mid\", \"libraryName\": \"Song Library\", \"key\": \"C Minor\", \"duration\": 60.0, \"bpm\": 120.0, \"analyzed\": true, \"tags\": [] } ], \"cacheVersion\": 4 }");

            editor = std::make_unique<CorvantaEditor> (player);
            editor->stopTimer();
            for (int i = 0; i < 16; ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
            editor->selectAndPreview (0);
        }

        ~QuantizeHome() { editor.reset(); }

        juce::ScopedJuceInitialiser_GUI gui;
        test::TempHome home;
        juce::File song;
        TessaroDetector::TessaroPlugin player;
        std::unique_ptr<CorvantaEditor> editor;
    };

    void reportPeak (benchmark::State& state, const std::function<void()>& run)
    {
        if (! bench::AllocationCounter::available())
            return;
        bench::AllocationCounter counter;
        run();
        state.counters["peak_heap_bytes"] = (double) counter.peakBytes();
    }

    // The whole handler: the file read again, every note snapped, the times converted to
    // seconds, the preview and the player's sequence replaced, the roll given the result.
    void quantizeInEditor (benchmark::State& state, const std::function<void (test::MidiFixture&)>& build)
    {
        StandardErrorToNull quiet;
        QuantizeHome home (build);
        auto& editor = *home.editor;
        const int id = (int) state.range (0);
        const auto choose = [&editor, id]
        {
            editor.quantizeCombo.setSelectedId (kQuantizeOffId, juce::dontSendNotification);
            editor.quantizeCombo.setSelectedId (id, juce::sendNotificationSync);
        };

        std::vector<double> runs;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            choose();
            runs.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
            if (! editor.isQuantized)
                state.SkipWithError ("the file was not quantised");
        }

        std::sort (runs.begin(), runs.end());
        state.counters["median_ms"] = runs.empty() ? 0.0 : runs[runs.size() / 2];
        state.counters["events"] = (double) editor.previewSequence.getNumEvents();
        state.counters["file_bytes"] = (double) home.song.getSize();
        // Over what the editor held before: the new preview replaces the old one.
        reportPeak (state, choose);
    }

    void BM_QuantizeTwentyTrackSong (benchmark::State& state) { quantizeInEditor (state, twentyTrackSong); }
    void BM_QuantizeTempoMapOverTwoHundredTracks (benchmark::State& state) { quantizeInEditor (state, tempoMapOverTwoHundredTracks); }
    void BM_QuantizeLargestAcceptedFile (benchmark::State& state) { quantizeInEditor (state, largestAcceptedFile); }

    // Quantise alone, on the file as read: no editor, so the peak is quantise's own.
    void BM_QuantizeForPreviewLargestAcceptedFile (benchmark::State& state)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("corvanta-bench-" + juce::String (::getpid()))
                              .getChildFile ("Largest accepted.mid");
        test::MidiFixture midi;
        largestAcceptedFile (midi);
        midi.writeTo (file);
        juce::MidiFile read;
        if (! midiFileReader::readFile (file, read))
        {
            state.SkipWithError ("the file was not read");
            return;
        }

        const auto& grid = *QuantizeGrid::find ((int) state.range (0));
        for (auto _ : state)
            state.counters["events"] = quantize::quantizeForPreview (read, grid).sequence.getNumEvents();

        state.counters["file_bytes"] = (double) file.getSize();
        reportPeak (state, [&read, &grid]
                    { benchmark::DoNotOptimize (quantize::quantizeForPreview (read, grid)); });
        file.getParentDirectory().deleteRecursively();
    }
} // namespace

// 5: "1/16 Note"; 29: "7-Tuplet", whose grid falls between ticks; 3: "1/4 Note".
BENCHMARK (BM_QuantizeTwentyTrackSong)->Arg (5)->Arg (29)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (40);
BENCHMARK (BM_QuantizeTempoMapOverTwoHundredTracks)->Arg (3)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_QuantizeLargestAcceptedFile)->Arg (5)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (BM_QuantizeForPreviewLargestAcceptedFile)->Arg (5)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
} // namespace corvanta
