#include "playback/TessaroPlugin.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// numNotes notes on all channels and pitches, spread evenly over lengthSeconds.
juce::MidiMessageSequence spreadNotes (int numNotes, double lengthSeconds)
{
    juce::MidiMessageSequence seq;

    for (int i = 0; i < numNotes; ++i)
    {
        const double on = lengthSeconds * i / numNotes;
        const int channel = 1 + i % 16;
        const int note = (i * 7) % 128;
        seq.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), on);
        seq.addEvent (juce::MidiMessage::noteOff (channel, note), on + 0.25);
    }

    return seq;
}

struct ClockedPlayer
{
    ClockedPlayer()
    {
        player.setClock ([this]
                         { return now; });
        player.prepareToPlay (sampleRate, blockSize);
    }

    TessaroDetector::TessaroPlugin player;
    double now = 0.0;
};

// One device block of steady playback: the cost should follow the notes due in the block, not
// the length of the sequence.
void playerBlock (benchmark::State& state)
{
    const int numNotes = (int) state.range (0);
    const double lengthSeconds = 60.0;

    ClockedPlayer p;
    p.player.loadPlaybackSequence (spreadNotes (numNotes, lengthSeconds), lengthSeconds, 120.0, "bench.mid");
    p.player.resetPlayback();
    p.player.isPlaying = true;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (64 * 1024);

    for (auto _ : state)
    {
        midi.clear();
        p.now += blockSize / sampleRate;
        p.player.processBlock (buffer, midi);
        benchmark::DoNotOptimize (midi.getNumEvents());
    }

    state.counters["notes/s"] = numNotes / lengthSeconds;
}
BENCHMARK (playerBlock)->Arg (1000)->Arg (10000)->Arg (100000);

// The worst block: 2048 notes start at once, and the next block loops and ends them all.
void playerStartAndLoopAllNotes (benchmark::State& state)
{
    juce::MidiMessageSequence seq;

    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            seq.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 0.0);

    ClockedPlayer p;
    p.player.loadPlaybackSequence (seq, 1.0, 120.0, "bench.mid");
    p.player.resetPlayback();
    p.player.isPlaying = true;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        midi.clear();
        p.now += 0.5;
        p.player.processBlock (buffer, midi); // 2048 note-ons
        midi.clear();
        p.now += 0.5;
        p.player.processBlock (buffer, midi); // the loop: 2048 note-offs
        benchmark::DoNotOptimize (midi.getNumEvents());
    }
}
BENCHMARK (playerStartAndLoopAllNotes);

// The message thread's share of a preview: copying, sorting and linking the sequence.
void playerLoadSequence (benchmark::State& state)
{
    const auto seq = spreadNotes ((int) state.range (0), 60.0);
    TessaroDetector::TessaroPlugin player;

    for (auto _ : state)
        player.loadPlaybackSequence (seq, 60.0, 120.0, "bench.mid");
}
BENCHMARK (playerLoadSequence)->Arg (1000)->Arg (100000)->Unit (benchmark::kMillisecond);
} // namespace
