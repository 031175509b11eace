#include "AllocationCounter.h"
#include "BenchCatalogueHost.h"
#include "StandardErrorToNull.h"
#include "analysis/MidiFileReader.h"
#include "analysis/NoteAnalysis.h"
#include "analysis/PreviewSequence.h"
#include "editor/CorvantaEditor.h"
#include "editor/MIDINoteViewer.h"
#include "editor/QuantizeMenu.h"
#include "fixtures/MidiFixture.h"
#include "fixtures/TempHome.h"
#include "playback/TessaroPlugin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace
{
using corvanta::test::MidiFixture;

juce::File benchFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("corvanta-bench-" + juce::String (::getpid()))
        .getChildFile (name);
}

// A valid file of about 10 MB: ten tracks of sixteenths, 2.6 million events, a few notes on
// every track struck again before they end.
juce::File tenMegabyteFile()
{
    static const auto file = []
    {
        const auto f = benchFile ("Big 10 MB.mid");
        MidiFixture midi;
        midi.track (0).tempo (0, 500000);
        for (int t = 0; t < 10; ++t)
        {
            auto& track = midi.track (t);
            const int channel = t + 1;
            track.program (channel, t * 8, 0);
            for (int n = 0; n < 130000; ++n)
            {
                const int note = 36 + (n * 7 + t * 5) % 48;
                const int length = n % 50 == 0 ? 400 : 100; // now and then held into a repeat
                track.note (channel, note, 60 + n % 60, n * 120, length);
            }
        }
        midi.writeTo (f);
        return f;
    }();
    return file;
}

// The largest file the reader accepts: as many events as the bound allows, every one a note
// event with its status (16 MB), on one track.
juce::File largestAcceptedFile()
{
    static const auto file = []
    {
        const auto f = benchFile ("Largest accepted.mid");
        juce::MemoryOutputStream events;
        const int pairs = corvanta::midiFileReader::maxEvents / 2 - 1;
        for (int n = 0; n < pairs; ++n)
        {
            const auto note = (char) (36 + (n * 7) % 48);
            for (const char byte : { (char) 10, (char) 0x90, note, (char) 100, (char) 10, (char) 0x80, note, (char) 0 })
                events.writeByte (byte);
        }
        const auto bytes = corvanta::test::singleTrackFile (events.getMemoryBlock());
        corvanta::test::writeBytes (f, bytes.getData(), bytes.getSize());
        return f;
    }();
    return file;
}

// The densest file the message thread still analyses itself: just under the bound, every
// event three bytes under running status (delta, note, velocity), half of them note-ons.
juce::File denseFileAtTheDirectBound (int copy)
{
    const auto f = benchFile ("Dense " + juce::String (copy) + ".mid");
    juce::MemoryOutputStream events;
    events.writeByte ((char) 0);
    events.writeByte ((char) 0x90);
    events.writeByte ((char) 60);
    events.writeByte ((char) 100);
    const auto budget = (size_t) corvanta::Catalogue::defaultBackgroundAnalysisBytes - 64;
    for (int n = 1; events.getDataSize() + 3 <= budget; ++n)
    {
        events.writeByte ((char) (n % 2));
        events.writeByte ((char) (36 + (n / 2 * 7) % 48));
        events.writeByte ((char) (n % 2 == 0 ? 100 : 0));
    }
    const auto bytes = corvanta::test::singleTrackFile (events.getMemoryBlock());
    corvanta::test::writeBytes (f, bytes.getData(), bytes.getSize());
    return f;
}

void reportFile (benchmark::State& state, const juce::File& file, std::ptrdiff_t peakBytes)
{
    state.counters["file_bytes"] = (double) file.getSize();
    if (corvanta::bench::AllocationCounter::available())
    {
        state.counters["peak_heap_bytes"] = (double) peakBytes;
        state.counters["peak_per_file_byte"] = (double) peakBytes / (double) file.getSize();
    }
}

// Runs step in the timed loop, then once more counting its peak heap.
template <typename Step>
void measure (benchmark::State& state, const juce::File& file, Step&& step)
{
    for (auto _ : state)
        step();

    std::ptrdiff_t peakBytes = 0;
    if (corvanta::bench::AllocationCounter::available())
    {
        corvanta::bench::AllocationCounter counter;
        step();
        peakBytes = counter.peakBytes();
    }
    reportFile (state, file, peakBytes);
}

// The preview's reading: the file read, merged and paired.
void BM_PreviewRead (benchmark::State& state, juce::File (*fileOf)())
{
    const auto file = fileOf();
    measure (state, file, [&]
             {
                 const auto read = corvanta::readPreviewSequence (file);
                 state.counters["events"] = read->sequence.getNumEvents(); });
}
BENCHMARK_CAPTURE (BM_PreviewRead, TenMegabyteFile, tenMegabyteFile)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_PreviewRead, LargestAcceptedFile, largestAcceptedFile)->Unit (benchmark::kMillisecond)->Iterations (3);

// The player's own sorted, paired copy of the preview.
void BM_PlayerCopy (benchmark::State& state, juce::File (*fileOf)())
{
    const auto file = fileOf();
    const auto read = corvanta::readPreviewSequence (file);
    TessaroDetector::TessaroPlugin player;
    measure (state, file, [&]
             { player.loadPlaybackSequence (read->sequence, read->lengthSeconds, read->bpm, file.getFullPathName()); });
}
BENCHMARK_CAPTURE (BM_PlayerCopy, TenMegabyteFile, tenMegabyteFile)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_PlayerCopy, LargestAcceptedFile, largestAcceptedFile)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_Analyze (benchmark::State& state, juce::File (*fileOf)())
{
    const auto file = fileOf();
    corvanta::StandardErrorToNull silence;
    corvanta::MIDIFileInfo prototype;
    prototype.fileName = file.getFileName();
    prototype.fullPath = file.getFullPathName();

    measure (state, file, [&]
             {
                 auto record = prototype;
                 corvanta::analyzeFile (record);
                 benchmark::DoNotOptimize (record.key); });
}
BENCHMARK_CAPTURE (BM_Analyze, TenMegabyteFile, tenMegabyteFile)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_Analyze, LargestAcceptedFile, largestAcceptedFile)->Unit (benchmark::kMillisecond)->Iterations (3);

// The timer's analysis step given files of a library of their own (links to them), one step
// per tick until every record is analysed: the message thread's share. max_step_ms is the
// longest step; a file over the bound goes to the worker, whose time between the steps is
// not the window's.
void analysisSteps (benchmark::State& state, const std::vector<juce::File>& files)
{
    corvanta::StandardErrorToNull silence;
    const corvanta::test::TempHome home;
    const auto library = home.folder().getChildFile ("Library");
    library.createDirectory();
    for (auto& file : files)
        file.createSymbolicLink (library.getChildFile (file.getFileName()), true);

    double longestStep = 0.0;
    int steps = 0;
    for (auto _ : state)
    {
        corvanta::BenchCatalogueHost host;
        corvanta::Catalogue catalogue (host);
        host.catalogue = &catalogue;
        catalogue.addLibraryFolder (library);
        while (catalogue.isScanning)
            catalogue.walkStep();

        while (! catalogue.analysisQueue.empty() || catalogue.isAnalysingInBackground())
        {
            const auto start = std::chrono::steady_clock::now();
            catalogue.analysisStep();
            longestStep = std::max (longestStep, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
            ++steps;
            if (catalogue.isAnalysingInBackground())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        for (auto& record : catalogue.allFiles)
            if (! record.analyzed)
                state.SkipWithError ("a record was not analysed");
        catalogue.waitForStoreWrites();
    }
    state.counters["max_step_ms"] = longestStep;
    state.counters["steps"] = (double) steps / (double) state.iterations();
}

void BM_AnalysisStepMessageThread (benchmark::State& state, juce::File (*fileOf)())
{
    analysisSteps (state, { fileOf() });
}
BENCHMARK_CAPTURE (BM_AnalysisStepMessageThread, LargestAcceptedFile, largestAcceptedFile)->Unit (benchmark::kMillisecond)->Iterations (3);

// Quitting while the worker analyses the largest file: the catalogue's destruction, the
// given milliseconds after the analysis started (during the read, then the note lines).
void BM_QuitDuringTheLargestAnalysis (benchmark::State& state)
{
    corvanta::StandardErrorToNull silence;
    const corvanta::test::TempHome home;
    const auto library = home.folder().getChildFile ("Library");
    library.createDirectory();
    largestAcceptedFile().createSymbolicLink (library.getChildFile ("Largest.mid"), true);

    double longest = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        corvanta::BenchCatalogueHost host;
        auto catalogue = std::make_unique<corvanta::Catalogue> (host);
        host.catalogue = catalogue.get();
        catalogue->addLibraryFolder (library);
        while (catalogue->isScanning)
            catalogue->walkStep();
        catalogue->analysisStep();
        if (! catalogue->isAnalysingInBackground())
            state.SkipWithError ("not analysed on the worker");
        std::this_thread::sleep_for (std::chrono::milliseconds (state.range (0)));
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        catalogue.reset();
        longest = std::max (longest, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    state.counters["max_ms"] = longest;
}
BENCHMARK (BM_QuitDuringTheLargestAnalysis)->Arg (50)->Arg (500)->Unit (benchmark::kMillisecond)->Iterations (3);

// Two files of the densest kind just under the bound: one tick analyses both directly.
void BM_AnalysisStepAtTheDirectBound (benchmark::State& state)
{
    analysisSteps (state, { denseFileAtTheDirectBound (1), denseFileAtTheDirectBound (2) });
}
BENCHMARK (BM_AnalysisStepAtTheDirectBound)->Unit (benchmark::kMillisecond)->Iterations (5);

// The piano roll given the preview and shown at the editor's size: its note layer is drawn on
// another thread. Timed is the message thread's part, each step counted apart; the wait for the
// drawing is not timed (BM_RollLayerShown is). Given the sequence alone, the roll builds its bars
// from the whole sequence at the first paint; given bars built on a worker (not timed), it
// replaces those of the same file shown before, as a quantise pick does.
void BM_RollLayer (benchmark::State& state, juce::File (*fileOf)(), bool prebuiltBars)
{
    const auto file = fileOf();
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto preview = corvanta::readPreviewSequence (file);
    juce::Image image (juce::Image::ARGB, 991, 232, true);
    double longestStep[3] = {};
    int runs = 0;

    auto timed = [] (double& longest, auto&& step)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        step();
        longest = std::max (longest, juce::Time::getMillisecondCounterHiRes() - start);
    };

    auto barsOf = [&]
    {
        corvanta::PianoRollNotes bars;
        bars.update (&preview->sequence);
        return bars;
    };

    measure (state, file, [&]
             {
                 // The last run, counting the heap, is outside the timed loop.
                 const bool inTimedLoop = runs++ < (int) state.max_iterations;
                 auto untimed = [&] (auto&& step)
                 {
                     if (inTimedLoop)
                         state.PauseTiming();
                     step();
                     if (inTimedLoop)
                         state.ResumeTiming();
                 };

                 corvanta::MIDINoteViewer viewer;
                 viewer.setBounds (0, 0, 991, 232);
                 corvanta::PianoRollNotes bars;
                 if (prebuiltBars)
                     untimed ([&]
                              {
                                  viewer.setSequence (&preview->sequence, preview->lengthSeconds, barsOf());
                                  bars = barsOf(); });
                 timed (longestStep[0], [&]
                        {
                            if (prebuiltBars)
                                viewer.setSequence (&preview->sequence, preview->lengthSeconds, std::move (bars));
                            else
                                viewer.setSequence (&preview->sequence, preview->lengthSeconds); });
                 timed (longestStep[1], [&] { juce::Graphics g (image); viewer.paintEntireComponent (g, true); });
                 untimed ([&]
                          {
                              while (viewer.isNoteLayerPending())
                                  juce::MessageManager::getInstance()->runDispatchLoopUntil (1); });
                 timed (longestStep[2], [&] { juce::Graphics g (image); viewer.paintEntireComponent (g, true); }); });

    state.counters["set_sequence_ms"] = longestStep[0];
    state.counters["first_paint_ms"] = longestStep[1];
    state.counters["delivered_paint_ms"] = longestStep[2];
}
BENCHMARK_CAPTURE (BM_RollLayer, TenMegabyteFile, tenMegabyteFile, false)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_RollLayer, LargestAcceptedFile, largestAcceptedFile, false)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_RollLayer, LargestAcceptedFilePrebuiltBars, largestAcceptedFile, true)->Unit (benchmark::kMillisecond)->Iterations (3);

// From the sequence handed over until the roll shows its bars, the drawing thread's time included.
void BM_RollLayerShown (benchmark::State& state, juce::File (*fileOf)())
{
    const auto file = fileOf();
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto preview = corvanta::readPreviewSequence (file);
    juce::Image image (juce::Image::ARGB, 991, 232, true);

    measure (state, file, [&]
             {
                 corvanta::MIDINoteViewer viewer;
                 viewer.setBounds (0, 0, 991, 232);
                 viewer.setSequence (&preview->sequence, preview->lengthSeconds);
                 juce::Graphics g (image);
                 viewer.paintEntireComponent (g, true);
                 while (viewer.isNoteLayerPending())
                     juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
                 viewer.paintEntireComponent (g, true); });
}
BENCHMARK_CAPTURE (BM_RollLayerShown, LargestAcceptedFile, largestAcceptedFile)->Unit (benchmark::kMillisecond)->Iterations (3);

//==============================================================================
// The message thread's share of a whole step in the real editor: the longest time the window
// went without answering, from the action until the preview plays and its roll is drawn.

// A home whose one library holds the largest accepted file and a small one, both analysed.
struct BigFileHome
{
    explicit BigFileHome (bool hugeWasLastPreviewed)
    {
        const auto folder = home.folder().getChildFile ("Big Library");
        folder.createDirectory();
        huge = folder.getChildFile ("Huge.mid");
        largestAcceptedFile().copyFileTo (huge);
        small = folder.getChildFile ("Small.mid");
        MidiFixture::writeMelody (small, { 60, 64, 67, 72 });

        const auto stores = home.storeFolder();
        stores.createDirectory();
        const auto quoted = [] (const juce::File& f)
        { return juce::JSON::toString (f.getFullPathName()); };
        const auto record = [&quoted] (const juce::File& f)
        { return "{ \"fullPath\": " + quoted (f) + ", \"fileName\": \"" + f.getFileName() + "\", \"libraryName\": \"Big Library\", \"key\": \"C Minor\", \"duration\": 60.0, \"bpm\": 120.0, \"analyzed\": true, \"tags\": [] }"; };
        stores.getChildFile ("libraries.json").replaceWithText ("{ \"libraries\": [ { \"name\": \"Big Library\", \"path\": " + quoted (folder) + ", \"enabled\": true } ] }");
        stores.getChildFile ("filecache.json").replaceWithText ("{ \"files\": [ " + record (huge) + ", " + record (small) + " ], \"cacheVersion\": 4 }");
        stores.getChildFile ("uistate.json").replaceWithText ("{ \"selectedFilePath\": " + quoted (hugeWasLastPreviewed ? huge : small) + " }");
    }

    int rowOf (const juce::File& file) const
    {
        const auto& rows = editor->catalogue.filteredFiles;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].fullPath == file.getFullPathName())
                return (int) i;
        return -1;
    }

    // Runs the message loop until the editor has nothing pending, the roll painted at its size
    // included; the longest single turn of the loop, less the millisecond it waits when idle.
    double longestTurnUntilShown()
    {
        double longest = 0.0;
        juce::Image image (juce::Image::ARGB, 991, 232, true);
        // idleMs: what the turn may spend waiting for a message, not working.
        const auto turn = [&longest] (double idleMs, auto&& step)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            step();
            longest = std::max (longest, juce::Time::getMillisecondCounterHiRes() - start - idleMs);
        };
        const auto until = juce::Time::getMillisecondCounterHiRes() + 120000.0;
        auto& viewer = editor->noteViewer;
        while (juce::Time::getMillisecondCounterHiRes() < until)
        {
            turn (1.0, []
                  { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); });
            if (editor->previewLoader.isBusy())
                continue;
            turn (0.0, [&]
                  { juce::Graphics g (image); viewer.paintEntireComponent (g, true); });
            if (! viewer.isNoteLayerPending())
                break;
        }
        return longest;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    corvanta::test::TempHome home;
    juce::File huge, small;
    TessaroDetector::TessaroPlugin player;
    std::unique_ptr<corvanta::CorvantaEditor> editor;
};

// Argument 1: every file on the direct path, as before the worker read large ones.
void setDirectPath (const benchmark::State& state, corvanta::CorvantaEditor& editor)
{
    if (state.range (0) == 1)
        editor.workerFileBytes = std::numeric_limits<juce::int64>::max();
}

// Reports the longest of the runs' longest turns.
void reportLongest (benchmark::State& state, const std::vector<double>& longest, const juce::File& file)
{
    state.counters["longest_message_thread_ms"] = longest.empty() ? 0.0 : *std::max_element (longest.begin(), longest.end());
    state.counters["file_bytes"] = (double) file.getSize();
}

// Opens the editor; then, each run, reset (its own turns not counted), the action and the
// turns until its result is shown.
template <typename Reset, typename Act, typename Done>
void measureAction (benchmark::State& state, bool hugeWasLastPreviewed, Reset&& reset, Act&& act, Done&& done)
{
    corvanta::StandardErrorToNull silence;
    BigFileHome h (hugeWasLastPreviewed);
    h.editor = std::make_unique<corvanta::CorvantaEditor> (h.player);
    h.editor->noteViewer.setBounds (0, 0, 991, 232);
    setDirectPath (state, *h.editor);
    h.longestTurnUntilShown();

    std::vector<double> longest;
    for (auto _ : state)
    {
        reset (h);
        h.longestTurnUntilShown();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        act (h);
        const double call = juce::Time::getMillisecondCounterHiRes() - start;
        longest.push_back (std::max (call, h.longestTurnUntilShown()));
        if (! done (h))
            state.SkipWithError ("the step did not take effect");
    }
    reportLongest (state, longest, h.huge);
}

// A click on the huge file's row, the small one previewed before.
void BM_PreviewMessageThread (benchmark::State& state)
{
    measureAction (
        state, false, [] (BigFileHome& h)
        { h.editor->selectAndPreview (h.rowOf (h.small)); },
        [] (BigFileHome& h)
        { h.editor->selectAndPreview (h.rowOf (h.huge)); },
        [] (BigFileHome& h)
        { return h.player.loadedFilePath == h.huge.getFullPathName(); });
}
BENCHMARK (BM_PreviewMessageThread)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// "1/16 Note" picked while the huge file is previewed.
void BM_QuantizeMessageThread (benchmark::State& state)
{
    measureAction (
        state, true, [] (BigFileHome& h)
        { h.editor->quantizeCombo.setSelectedId (corvanta::kQuantizeOffId, juce::sendNotificationSync); },
        [] (BigFileHome& h)
        { h.editor->quantizeCombo.setSelectedId (5, juce::sendNotificationSync); },
        [] (BigFileHome& h)
        { return h.editor->isQuantized; });
}
BENCHMARK (BM_QuantizeMessageThread)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// A start whose last previewed file is the huge one: the editor built, its first notifications
// handled, the file loaded and its roll drawn.
void BM_StartMessageThread (benchmark::State& state)
{
    corvanta::StandardErrorToNull silence;
    BigFileHome h (true);

    std::vector<double> longest;
    for (auto _ : state)
    {
        h.editor.reset();
        h.player.loadPlaybackSequence ({}, 1.0, 120.0, {});
        h.player.loadedFilePath = {};
        const auto start = juce::Time::getMillisecondCounterHiRes();
        h.editor = std::make_unique<corvanta::CorvantaEditor> (h.player);
        h.editor->noteViewer.setBounds (0, 0, 991, 232);
        const double construction = juce::Time::getMillisecondCounterHiRes() - start;
        longest.push_back (std::max (construction, h.longestTurnUntilShown()));
        if (h.player.loadedFilePath != h.huge.getFullPathName())
            state.SkipWithError ("the huge file was not loaded");
    }
    state.counters["events"] = h.editor->previewSequence.getNumEvents();
    reportLongest (state, longest, h.huge);
}
BENCHMARK (BM_StartMessageThread)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
} // namespace
