/*
 * Times one 512-frame block of the audio callback at 44.1 kHz under four loads: every drum voice
 * sounding, 64 piano voices, the player walking a busy file, and a burst of 3000 note-ons. Each
 * benchmark builds a Rig and refills or resets its load with timing paused. It then renders one
 * block per iteration through BlockAllocations, which counts heap use on the calling thread only.
 * reportRealTime turns the iteration rate into seconds of audio per second of work. Where the
 * counter works, it also adds the worst block's peak bytes and the total allocation count.
 */
#include "AllocationCounter.h"
#include "StandardErrorToNull.h"
#include "playback/AudioCallback.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

/** The window's audio side, stopped, with one engine kept sounding. */
struct Rig
{
    // Every engine is prepared before the callback is pointed at it. If the SoundFont does not
    // load, getSoundFont() stays null and the piano benchmarks skip.
    Rig()
    {
        player.prepareToPlay (sampleRate, blockSize);
        piano.prepareToPlay (sampleRate, blockSize);
        drums.prepareToPlay (sampleRate);
        piano.loadSoundFontFrom (juce::File ("/usr/share/sounds/sf2/TimGM6mb.sf2"), {});
        callback.processor = &player;
        callback.pianoSynth = &piano;
        callback.drumSynth = &drums;
    }

    // The destructor body runs before the members are destroyed, so the flush happens while the
    // piano still exists.
    ~Rig() { corvanta::PianoSynthLog::instance().flush(); }

    void block()
    {
        // The call passes no input channels, both output channels of output, and exactly blockSize
        // frames.
        callback.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), 2, blockSize, {});
    }

    // The piano's diagnostics go where a normal run sends them; a terminal would time itself.
    corvanta::StandardErrorToNull quiet;
    TessaroDetector::TessaroPlugin player;
    corvanta::PianoSynthesizer piano;
    corvanta::DrumSynthesizer drums { 1u };
    corvanta::AudioCallback callback;
    juce::AudioBuffer<float> output { 2, blockSize };
};

/** The heap use of the audio thread's blocks; the log's writer thread does its own. */
struct BlockAllocations
{
    void measure (Rig& rig)
    {
        // The counter is limited to this thread so that allocations by the log's writer thread
        // stay out. It is rebuilt for every block, which resets the totals each time.
        corvanta::bench::AllocationCounter counter (corvanta::bench::AllocationCounter::Threads::thisOne);
        rig.block();
        // The peak is the worst single block, for example 0, 256 and 128 bytes give 256, while
        // allocations add up across all blocks.
        peakBytes = std::max (peakBytes, counter.peakBytes());
        allocations += counter.allocations();
    }

    std::ptrdiff_t peakBytes = 0;
    std::ptrdiff_t allocations = 0;
};

void reportRealTime (benchmark::State& state, const BlockAllocations& heap)
{
    // Seconds of audio per second of work: 10 means one block takes 10 % of its own length.
    state.counters["realtime_factor"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    // Without the counter these fields would read 0, so they are left out.
    if (corvanta::bench::AllocationCounter::available())
    {
        state.counters["heap_bytes_in_block"] = (double) heap.peakBytes;
        state.counters["allocations"] = (double) heap.allocations;
    }
}

void BM_CallbackBlock_16DrumVoices (benchmark::State& state)
{
    Rig rig;
    rig.callback.setDrumMode (true);
    BlockAllocations heap;

    for (auto _ : state)
    {
        // Voices are refilled only once some have ended, and the refill is done with timing paused
        // so it is not counted.
        if (rig.drums.getActiveVoiceCount() < corvanta::DrumSynthesizer::numVoices)
        {
            state.PauseTiming();
            rig.drums.allNotesOff();
            for (int i = 0; i < corvanta::DrumSynthesizer::numVoices; ++i)
                rig.drums.noteOn (49 + (i % 2) * 2, 100); // crash and ride: long, high-passed
            state.ResumeTiming();
        }

        heap.measure (rig);
    }

    reportRealTime (state, heap);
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

    BlockAllocations heap;
    int voices = 0;

    for (auto _ : state)
    {
        // Voices are topped up only after some have ended, to keep the timed block near 64 voices.
        if (font->getActiveVoiceCount() < 64)
        {
            state.PauseTiming();
            font->releaseAllVoices();
            // Up to 500 blocks (about 5.8 s of audio) are rendered so that released voices die out
            // before new keys are struck.
            for (int i = 0; i < 500 && rig.piano.getSoundFont()->getActiveVoiceCount() != 0; ++i)
                rig.block();
            // Keys are struck upward from 36. If key 128 comes before 64 voices sound, fewer
            // remain, and the voices counter reports the actual number.
            for (int key = 36; font->getActiveVoiceCount() < 64 && key < 128; ++key)
            {
                font->noteOn (key, 100.0f / 127.0f);
                // Each note-on needs a render before getActiveVoiceCount() sees it.
                rig.block(); // voices start at a render
            }
            state.ResumeTiming();
        }

        heap.measure (rig);
        // The voice count is read after the timed block, so the reported value is what the last
        // measured block left sounding.
        voices = font->getActiveVoiceCount();
    }

    reportRealTime (state, heap);
    state.counters["voices"] = voices;
}
BENCHMARK (BM_CallbackBlock_64PianoVoices)->Unit (benchmark::kMicrosecond);
// Playback as a user hears it: the player walks a busy file (a chord of 8 every 0.1 s, each note
// held 0.1 s), the piano plays and logs every note.
void BM_CallbackBlock_PlayingBusyFile (benchmark::State& state)
{
    Rig rig;
    if (rig.piano.getSoundFont() == nullptr)
    {
        state.SkipWithError ("no SoundFont at /usr/share/sounds/sf2/TimGM6mb.sf2");
        return;
    }

    const double blockSeconds = blockSize / sampleRate;
    const double lengthSeconds = 30.0;
    juce::MidiMessageSequence sequence;
    // 30 s at ten chords a second gives 300 chords of 8 notes each, 2400 note-ons, each paired
    // with a note-off 0.1 s later.
    for (int chord = 0; chord < (int) (lengthSeconds * 10.0); ++chord)
        for (int i = 0; i < 8; ++i)
        {
            // The note stays in 36 to 95. For example, chord 1 and voice 2 give 36 + (7 + 10) % 60
            // = 53.
            const int note = 36 + (chord * 7 + i * 5) % 60;
            sequence.addEvent (juce::MidiMessage::noteOn (1 + i, note, (juce::uint8) 90), chord * 0.1);
            sequence.addEvent (juce::MidiMessage::noteOff (1 + i, note), chord * 0.1 + 0.1);
        }

    double now = 0.0;
    // The clock reads now by reference, so each iteration's increment below is the time the player
    // sees pass per block.
    rig.player.setClock ([&now]
                         { return now; });
    rig.player.loadPlaybackSequence (sequence, lengthSeconds, 120.0, "/music/busy.mid");
    rig.player.resetPlayback();
    rig.player.isPlaying = true;

    BlockAllocations heap;
    for (auto _ : state)
    {
        now += blockSeconds;
        heap.measure (rig);
    }

    reportRealTime (state, heap);
    state.counters["voices"] = rig.piano.getSoundFont()->getActiveVoiceCount();
}
BENCHMARK (BM_CallbackBlock_PlayingBusyFile)->Unit (benchmark::kMicrosecond);

// A burst far beyond one render's worth of voices: 3000 note-ons in one block, all taken.
void BM_CallbackBlock_BurstOf3000NoteOns (benchmark::State& state)
{
    Rig rig;
    auto* font = rig.piano.getSoundFont();
    if (font == nullptr)
    {
        state.SkipWithError ("no SoundFont at /usr/share/sounds/sf2/TimGM6mb.sf2");
        return;
    }

    juce::MidiMessageSequence sequence;
    // The channel cycles through 1 to 16 and the key through 21 to 108. Since i / 16 reaches 187,
    // keys repeat: i = 1408 gives channel 1, key 21 again.
    for (int i = 0; i < 3000; ++i)
        sequence.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 21 + (i / 16) % 88, (juce::uint8) 90), 0.0);

    double now = 0.0;
    rig.player.setClock ([&now]
                         { return now; });
    rig.player.loadPlaybackSequence (sequence, 10.0, 120.0, "/music/burst.mid");
    rig.player.isPlaying = true;

    BlockAllocations heap;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Each iteration rebuilds the same start: voices released, the player stopped, up to 400
        // blocks rendered to drain the voices, playback rewound and restarted. Only the following
        // measured block is timed.
        font->releaseAllVoices();
        rig.player.isPlaying = false;
        for (int i = 0; i < 400 && font->getActiveVoiceCount() > 0; ++i)
            rig.block();
        rig.player.resetPlayback();
        rig.player.isPlaying = true;
        rig.block(); // the all-notes-off answer
        state.ResumeTiming();

        heap.measure (rig);
    }

    reportRealTime (state, heap);
    // This is the number of voices the last burst block left sounding.
    state.counters["voices"] = font->getActiveVoiceCount();
}
BENCHMARK (BM_CallbackBlock_BurstOf3000NoteOns)->Unit (benchmark::kMicrosecond);
} // namespace
