/*
 * Times the note analysis on two generated MIDI files, a short loop and a twenty-track song, kept
 * in a temporary folder made once per process. Each file is written only if it is not already
 * there, so repetitions reuse it. analyse sends standard error to null, times analyzeFile on a
 * fresh copy of a bare record, then, when allocations can be counted, runs one untimed analysis to
 * report the heap peak in total and per file byte.
 */
#include "AllocationCounter.h"
#include "StandardErrorToNull.h"
#include "analysis/NoteAnalysis.h"
#include "fixtures/MidiFixture.h"

#include <benchmark/benchmark.h>

namespace
{
using corvanta::test::MidiFixture;

juce::File benchFolder()
{
    // Made once per process; the process id in the name keeps simultaneous bench runs apart.
    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("corvanta-bench-" + juce::String (::getpid()));
        f.createDirectory();
        return f;
    }();
    return folder;
}

// Four bars of sixteenths in one track, a triad on every beat.
juce::File loopFile()
{
    const auto file = benchFolder().getChildFile ("Loop Am 124 BPM.mid");
    if (! file.existsAsFile())
    {
        MidiFixture midi;
        auto& track = midi.track (0);
        // 483871 microseconds per quarter note is 124 BPM, as the file name says.
        track.tempo (0, 483871).program (1, 81, 0);
        static constexpr int scale[] { 57, 60, 62, 64, 67, 69, 72, 74 };
        for (int step = 0; step < 64; ++step)
        {
            const int tick = step * 120;
            track.note (1, scale[(step * 3) % 8], 100, tick, 110);
            if (step % 4 == 0)
                track.note (1, 45, 90, tick, 440).note (1, 52, 90, tick, 440);
        }
        midi.writeTo (file);
    }
    return file;
}

// Twenty tracks of a thousand notes each, program changes and a tempo change on the way.
juce::File songFile()
{
    const auto file = benchFolder().getChildFile ("Song.mid");
    if (! file.existsAsFile())
    {
        MidiFixture midi;
        midi.track (0).tempo (0, 500000).tempo (48000, 454545);
        for (int t = 0; t < 20; ++t)
        {
            auto& track = midi.track (t);
            // Tracks 16 to 19 wrap back onto channels 1 to 4.
            const int channel = t % 16 + 1;
            track.program (channel, (t * 7) % 128, 0);
            for (int n = 0; n < 1000; ++n)
                track.note (channel, 36 + (n * 5 + t * 3) % 48, 64 + n % 60, n * 120 + t, 100);
        }
        midi.writeTo (file);
    }
    return file;
}

void analyse (benchmark::State& state, const juce::File& file)
{
    corvanta::StandardErrorToNull silence;
    corvanta::MIDIFileInfo prototype;
    prototype.fileName = file.getFileName();
    prototype.fullPath = file.getFullPathName();

    for (auto _ : state)
    {
        // A fresh copy each pass, so every analysis starts from a record holding only the name and
        // path.
        auto record = prototype;
        corvanta::analyzeFile (record);
        benchmark::DoNotOptimize (record.key);
    }

    state.counters["file_bytes"] = (double) file.getSize();
    // One more analysis outside the timed loop, so counting allocations never slows the timings.
    if (corvanta::bench::AllocationCounter::available())
    {
        auto record = prototype;
        corvanta::bench::AllocationCounter counter;
        corvanta::analyzeFile (record);
        state.counters["peak_heap_bytes"] = (double) counter.peakBytes();
        state.counters["peak_per_file_byte"] = (double) counter.peakBytes() / (double) file.getSize();
    }
}

void BM_AnalyzeLoop (benchmark::State& state) { analyse (state, loopFile()); }
void BM_AnalyzeSong (benchmark::State& state) { analyse (state, songFile()); }
} // namespace

// Five repetitions, reporting only the aggregates across them.
BENCHMARK (BM_AnalyzeLoop)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_AnalyzeSong)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
