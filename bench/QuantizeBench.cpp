#include "editor/CorvantaEditor.h"
#include "editor/QuantizeMenu.h"
#include "fixtures/MidiFixture.h"
#include "fixtures/TempHome.h"

#include "StandardErrorToNull.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace corvanta
{
namespace
{
    constexpr int tracks = 20;
    constexpr int notesPerTrack = 1000;

    /** A home whose one library holds a 20-track song of 20,000 played (not grid-exact) notes,
        with a tempo ramp and controller moves, previewed in an editor. */
    struct QuantizeSong
    {
        QuantizeSong()
        {
            const auto folder = home.folder().getChildFile ("Song Library");
            song = folder.getChildFile ("Full Song.mid");

            test::MidiFixture midi;
            for (int i = 0; i < 64; ++i)
                midi.track (0).tempo (i * 1920, 500000 - i * 1000);
            juce::Random random (7);
            for (int t = 0; t < tracks; ++t)
            {
                auto& track = midi.track (t + 1);
                const int channel = t % 16 + 1;
                for (int n = 0; n < notesPerTrack; ++n)
                {
                    const int tick = n * 120 + random.nextInt (41); // 20 ticks either side of a sixteenth
                    track.note (channel, 36 + random.nextInt (60), 40 + random.nextInt (80), tick, 30 + random.nextInt (400));
                    if (n % 5 == 0)
                        track.event (juce::MidiMessage::controllerEvent (channel, 1, n % 128), tick);
                }
            }
            midi.writeTo (song);

            const auto stores = home.storeFolder();
            stores.createDirectory();
            stores.getChildFile ("libraries.json").replaceWithText ("{ \"libraries\": [ { \"name\": \"Song Library\", \"path\": \"" + folder.getFullPathName() + "\", \"enabled\": true } ] }");
            stores.getChildFile ("filecache.json").replaceWithText ("{ \"files\": [ { \"fullPath\": \"" + song.getFullPathName() + "\", \"fileName\": \"Full Song.mid\", \"libraryName\": \"Song Library\", \"key\": \"C Minor\", \"duration\": 60.0, \"bpm\": 120.0, \"analyzed\": true, \"tags\": [] } ], \"cacheVersion\": 4 }");

            editor = std::make_unique<CorvantaEditor> (player);
            editor->stopTimer();
            for (int i = 0; i < 16; ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
            editor->selectAndPreview (0);
        }

        ~QuantizeSong() { editor.reset(); }

        juce::ScopedJuceInitialiser_GUI gui;
        test::TempHome home;
        juce::File song;
        TessaroDetector::TessaroPlugin player;
        std::unique_ptr<CorvantaEditor> editor;
    };

    // The whole handler: the file read again, every note snapped, the times converted to
    // seconds, the preview and the player's sequence replaced.
    void BM_QuantizeTwentyTrackSong (benchmark::State& state)
    {
        StandardErrorToNull quiet;
        QuantizeSong song;
        auto& editor = *song.editor;
        const int id = (int) state.range (0);

        std::vector<double> runs;
        for (auto _ : state)
        {
            editor.quantizeCombo.setSelectedId (kQuantizeOffId, juce::dontSendNotification);
            const auto start = std::chrono::steady_clock::now();
            editor.quantizeCombo.setSelectedId (id, juce::sendNotificationSync);
            runs.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
            if (! editor.isQuantized)
                state.SkipWithError ("the song was not quantised");
        }

        std::sort (runs.begin(), runs.end());
        state.counters["median_ms"] = runs.empty() ? 0.0 : runs[runs.size() / 2];
        state.counters["events"] = (double) editor.previewSequence.getNumEvents();
    }

} // namespace

// 5: "1/16 Note"; 29: "7-Tuplet", whose grid falls between ticks.
BENCHMARK (BM_QuantizeTwentyTrackSong)->Arg (5)->Arg (29)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (40);
} // namespace corvanta
