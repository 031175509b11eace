#include "AllocationCounter.h"
#include "StandardErrorToNull.h"
#include "analysis/NoteAnalysis.h"
#include "analysis/PreviewSequence.h"
#include "fixtures/MidiFixture.h"
#include "playback/TessaroPlugin.h"

#include <benchmark/benchmark.h>

namespace
{
using corvanta::test::MidiFixture;

// A valid file of about 10 MB: ten tracks of sixteenths, 2.6 million events, a few notes on
// every track struck again before they end.
juce::File bigFile()
{
    static const auto file = []
    {
        const auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("corvanta-bench-" + juce::String (::getpid()))
                           .getChildFile ("Big 10 MB.mid");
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

void reportFile (benchmark::State& state, const juce::File& file, std::ptrdiff_t peakBytes)
{
    state.counters["file_bytes"] = (double) file.getSize();
    if (corvanta::bench::AllocationCounter::available())
    {
        state.counters["peak_heap_bytes"] = (double) peakBytes;
        state.counters["peak_per_file_byte"] = (double) peakBytes / (double) file.getSize();
    }
}

// What a preview does off the window: the file read, merged and paired, then the player's own
// sorted, paired copy.
void BM_PreviewTenMegabyteFile (benchmark::State& state)
{
    const auto file = bigFile();
    std::ptrdiff_t peakBytes = 0;

    const auto preview = [&file]
    {
        TessaroDetector::TessaroPlugin player;
        auto read = corvanta::readPreviewSequence (file);
        player.loadPlaybackSequence (read->sequence, read->lengthSeconds, read->bpm, file.getFullPathName());
        return read->sequence.getNumEvents();
    };

    for (auto _ : state)
        state.counters["events"] = preview();

    if (corvanta::bench::AllocationCounter::available())
    {
        corvanta::bench::AllocationCounter counter;
        preview();
        peakBytes = counter.peakBytes();
    }
    reportFile (state, file, peakBytes);
}
BENCHMARK (BM_PreviewTenMegabyteFile)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_AnalyzeTenMegabyteFile (benchmark::State& state)
{
    const auto file = bigFile();
    corvanta::StandardErrorToNull silence;
    corvanta::MIDIFileInfo prototype;
    prototype.fileName = file.getFileName();
    prototype.fullPath = file.getFullPathName();
    std::ptrdiff_t peakBytes = 0;

    for (auto _ : state)
    {
        auto record = prototype;
        corvanta::analyzeFile (record);
        benchmark::DoNotOptimize (record.key);
    }

    if (corvanta::bench::AllocationCounter::available())
    {
        auto record = prototype;
        corvanta::bench::AllocationCounter counter;
        corvanta::analyzeFile (record);
        peakBytes = counter.peakBytes();
    }

    reportFile (state, file, peakBytes);
}
BENCHMARK (BM_AnalyzeTenMegabyteFile)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
