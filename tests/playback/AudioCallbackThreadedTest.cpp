#include "AudioProbe.h"
#include "PlayerHarness.h"
#include "playback/AudioCallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace corvanta::test
{
// The preview setters and the editor's player calls on the message thread while the audio
// thread renders. Run under ThreadSanitizer in CI; on its own it checks the output stays
// finite and bounded throughout.
TEST (AudioCallbackThreaded, PreviewSettersAndPlayerCallsDuringBlocks)
{
    CerrCapture log;
    TessaroDetector::TessaroPlugin player;
    PianoSynthesizer piano;
    DrumSynthesizer drums (3);
    AudioCallback callback;

    player.prepareToPlay (44100.0, 128);
    piano.prepareToPlay (44100.0, 128);
    drums.prepareToPlay (44100.0);
    piano.loadSoundFontFrom (juce::File ("/usr/share/sounds/sf2/TimGM6mb.sf2"), {});
    callback.processor = &player;
    callback.pianoSynth = &piano;
    callback.drumSynth = &drums;

    const auto setVolume = callback.makeVolumeSetter();
    const auto setDrumMode = callback.makeDrumModeSetter();

    std::atomic<bool> done { false };
    bool finite = true;
    float peak = 0.0f;
    int blocks = 0;

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> output (2, 128);
                           while (! done.load() || blocks < 200)
                           {
                               callback.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), 2, 128, {});
                               finite = finite && allFinite (output);
                               peak = std::max (peak, peakOf (output));
                               ++blocks;
                           } });

    for (int round = 0; round < 60; ++round)
    {
        juce::MidiMessageSequence sequence;
        for (int i = 0; i < 8; ++i)
            addNote (sequence, 1 + i, 36 + (round * 7 + i * 5) % 40, 100, i * 0.01, i * 0.01 + 0.05);

        player.loadPlaybackSequence (sequence, 0.2, 120.0, "/music/round.mid");
        player.resetPlayback();
        player.isPlaying = round % 5 != 4;
        setDrumMode (round % 2 == 0);
        setVolume ((float) (round % 11) / 8.0f - 0.1f);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    done = true;
    audio.join();

    EXPECT_TRUE (finite);
    EXPECT_LT (peak, 8.0f);
    EXPECT_GE (blocks, 200);
}
} // namespace corvanta::test
