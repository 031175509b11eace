#include "AllocationCounter.h"
#include "playback/AudioCallback.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

/** The window's audio side, stopped, with one engine kept sounding. */
struct Rig
{
    Rig()
    {
        // The piano's diagnostics would measure the terminal, not the engine.
        previousLog = std::cerr.rdbuf (discardedLog.rdbuf());
        player.prepareToPlay (sampleRate, blockSize);
        piano.prepareToPlay (sampleRate, blockSize);
        drums.prepareToPlay (sampleRate);
        piano.loadSoundFontFrom (juce::File ("/usr/share/sounds/sf2/TimGM6mb.sf2"), {});
        callback.processor = &player;
        callback.pianoSynth = &piano;
        callback.drumSynth = &drums;
    }

    ~Rig() { std::cerr.rdbuf (previousLog); }

    void block()
    {
        callback.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), 2, blockSize, {});
        discardedLog.str ({});
    }

    std::ostringstream discardedLog;
    std::streambuf* previousLog = nullptr;
    TessaroDetector::TessaroPlugin player;
    corvanta::PianoSynthesizer piano;
    corvanta::DrumSynthesizer drums { 1u };
    corvanta::AudioCallback callback;
    juce::AudioBuffer<float> output { 2, blockSize };
};

void reportRealTime (benchmark::State& state, std::ptrdiff_t peakBytes)
{
    // Seconds of audio per second of work: 10 means one block takes 10 % of its own length.
    state.counters["realtime_factor"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    if (corvanta::bench::AllocationCounter::available())
        state.counters["heap_bytes_in_block"] = (double) peakBytes;
}

void BM_CallbackBlock_16DrumVoices (benchmark::State& state)
{
    Rig rig;
    rig.callback.setDrumMode (true);
    std::ptrdiff_t peakBytes = 0;

    for (auto _ : state)
    {
        if (rig.drums.getActiveVoiceCount() < corvanta::DrumSynthesizer::numVoices)
        {
            state.PauseTiming();
            rig.drums.allNotesOff();
            for (int i = 0; i < corvanta::DrumSynthesizer::numVoices; ++i)
                rig.drums.noteOn (49 + (i % 2) * 2, 100); // crash and ride: long, high-passed
            state.ResumeTiming();
        }

        corvanta::bench::AllocationCounter counter;
        rig.block();
        peakBytes = std::max (peakBytes, counter.peakBytes());
    }

    reportRealTime (state, peakBytes);
}
BENCHMARK (BM_CallbackBlock_16DrumVoices)->Unit (benchmark::kMicrosecond);

void BM_CallbackBlock_64PianoVoices (benchmark::State& state)
{
    Rig rig;
    auto* font = rig.piano.getSoundFont();
    if (font == nullptr)
    {
        state.SkipWithError ("no SoundFont at /usr/share/sounds/sf2/TimGM6mb.sf2");
        return;
    }

    std::ptrdiff_t peakBytes = 0;
    int voices = 0;

    for (auto _ : state)
    {
        if (font->getActiveVoiceCount() < 64)
        {
            state.PauseTiming();
            font->releaseAllVoices();
            for (int i = 0; i < 500 && rig.piano.getSoundFont()->getActiveVoiceCount() != 0; ++i)
                rig.block();
            for (int key = 36; font->getActiveVoiceCount() < 64 && key < 128; ++key)
            {
                font->noteOn (key, 100.0f / 127.0f);
                rig.block(); // voices start at a render
            }
            state.ResumeTiming();
        }

        corvanta::bench::AllocationCounter counter;
        rig.block();
        peakBytes = std::max (peakBytes, counter.peakBytes());
        voices = font->getActiveVoiceCount();
    }

    reportRealTime (state, peakBytes);
    state.counters["voices"] = voices;
}
BENCHMARK (BM_CallbackBlock_64PianoVoices)->Unit (benchmark::kMicrosecond);
} // namespace
