/*
 * Tests the audio device callback that sends a player's MIDI events to either a piano or a drum
 * engine and writes their sound, scaled by a volume, into the device's output channels. A rig
 * wires a player, both engines and the callback together, then drives device blocks by hand while
 * moving a test clock forward by each block's length. The tests cover stopping, drum mode
 * switching, volume clamping, missing engines, odd channel layouts, extreme block sizes and rates,
 * and device start and stop, including through a real AudioDeviceManager with a fake device type.
 */
#include "playback/AudioCallback.h"
#include "AudioProbe.h"
#include "FakeAudioDevice.h"
#include "PlayerHarness.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvanta::test
{
namespace
{
    // Counting piano voices needs this file to be installed; the first test asserts that the piano
    // loaded it.
    const juce::File systemSoundFont ("/usr/share/sounds/sf2/TimGM6mb.sf2");

    /** The main window's audio side without a device: player, both engines and the callback,
        prepared for 44.1 kHz and driven block by block on a test clock. */
    struct CallbackRig
    {
        // channels sets the output buffer's width; seed goes to the drum engine, and the volume
        // test relies on rigs with the same default seed rendering identical drums.
        explicit CallbackRig (int channels = 2, std::uint32_t seed = 9)
            : drums (seed), output (channels, 512)
        {
            // The player reads time from now rather than a real clock, so only block() moves time
            // forward.
            player.setClock ([this]
                             { return now; });
            // All three are prepared for 44.1 kHz here; audioDeviceAboutToStart prepares them
            // again for a device's own rate and block size.
            player.prepareToPlay (44100.0, 512);
            piano.prepareToPlay (44100.0, 512);
            drums.prepareToPlay (44100.0);
            piano.loadSoundFontFrom (systemSoundFont, {});

            // The callback holds plain pointers to members declared before it, so they are built
            // first and destroyed after it.
            callback.processor = &player;
            callback.pianoSynth = &piano;
            callback.drumSynth = &drums;
        }

        /** Plays one note from the start of a loop of lengthSeconds. */
        void play (int channel, int note, double noteSeconds, double lengthSeconds = 10.0)
        {
            juce::MidiMessageSequence sequence;
            // One note on the given channel, velocity 100, starting at 0 seconds, so it is due in
            // the first block after play.
            addNote (sequence, channel, note, 100, 0.0, noteSeconds);
            player.loadPlaybackSequence (sequence, lengthSeconds, 120.0, "/music/test.mid");
            player.resetPlayback();
            player.isPlaying = true;
        }

        /** One device block; the output starts as garbage, as a device's buffers do. */
        void block (int numSamples = 512)
        {
            // avoidReallocating keeps the same memory when a test shrinks the block, and the old
            // contents are not kept.
            output.setSize (output.getNumChannels(), numSamples, false, false, true);
            // Because every sample starts at 0.5, a peak of 0 proves the callback wrote or cleared
            // that channel rather than leaving it untouched.
            for (int c = 0; c < output.getNumChannels(); ++c)
                juce::FloatVectorOperations::fill (output.getWritePointer (c), 0.5f, numSamples);

            // No input channels and an empty context, as an output-only device would give.
            callback.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), output.getNumChannels(), numSamples, {});
            // A 512-sample block moves the clock by about 11.6 ms.
            now += numSamples / 44100.0;
        }

        void blocksFor (double seconds)
        {
            // For 2.0 seconds this runs about 173 blocks of 512 samples.
            for (double t = 0.0; t < seconds; t += 512.0 / 44100.0)
                block();
        }

        // Dereferences the piano's SoundFont, so it needs the file to have loaded.
        int pianoVoices() const { return piano.getSoundFont()->getActiveVoiceCount(); }

        // Declared first, so it is built before the engines and outlives them; the device-start
        // test searches its text for the piano's prepare line.
        CerrCapture log;
        double now = 50.0;
        TessaroDetector::TessaroPlugin player;
        PianoSynthesizer piano;
        DrumSynthesizer drums;
        AudioCallback callback;
        juce::AudioBuffer<float> output;
    };
} // namespace

// The piano note lasts 9 s and the crash rings for seconds, so any voice that ends within the
// checked time was ended by the stop, whichever engine drum mode selects.
TEST (AudioCallback, StopReleasesBothEnginesWhicheverIsSelected)
{
    for (bool drumMode : { false, true })
    {
        CallbackRig rig;
        ASSERT_TRUE (rig.piano.hasSoundFont());
        // Drum mode is off when the note starts, so the piano takes it.
        rig.callback.setDrumMode (false);
        rig.play (1, 60, 9.0);
        rig.block();
        ASSERT_GT (rig.pianoVoices(), 0);

        rig.callback.setDrumMode (drumMode);
        // Played on the engine directly, not through the player.
        rig.drums.noteOn (49, 100); // a crash rings for seconds
        rig.block();
        ASSERT_EQ (rig.drums.getActiveVoiceCount(), 1);

        // A single block after clearing isPlaying must already have cut the drums.
        rig.player.isPlaying = false;
        rig.block();
        EXPECT_EQ (rig.drums.getActiveVoiceCount(), 0) << "drum mode " << drumMode;

        // The piano's voices were released, so they end even when the piano is not rendered.
        rig.callback.setDrumMode (false);
        rig.blocksFor (2.0);
        EXPECT_EQ (rig.pianoVoices(), 0) << "drum mode " << drumMode;
    }

    // Without the stop the same note keeps sounding.
    CallbackRig playing;
    playing.play (1, 60, 9.0);
    playing.blocksFor (2.0);
    EXPECT_GT (playing.pianoVoices(), 0);
}

// Setting isPlaying with no sequence loaded must leave the ringing crash alone: one voice before
// and after.
TEST (AudioCallback, StartingPlaybackAgainSilencesNothing)
{
    CallbackRig rig;
    rig.callback.setDrumMode (true);
    rig.block();
    rig.drums.noteOn (49, 100);
    rig.player.isPlaying = true; // without a sequence: no events, no request
    rig.block();
    EXPECT_EQ (rig.drums.getActiveVoiceCount(), 1);
}

// The same channel-10 note goes to the drums in drum mode and to the piano otherwise, so the mode
// alone decides the route.
TEST (AudioCallback, DrumModeRoutesTheEventsToTheDrumEngineOnly)
{
    CallbackRig drums;
    drums.callback.setDrumMode (true);
    drums.play (10, 38, 0.2);
    drums.block();
    EXPECT_EQ (drums.drums.getActiveVoiceCount(), 1);
    EXPECT_EQ (drums.pianoVoices(), 0);
    EXPECT_GT (peakOf (drums.output), 0.1f);

    CallbackRig piano;
    piano.play (10, 38, 0.2);
    piano.block();
    EXPECT_EQ (piano.drums.getActiveVoiceCount(), 0);
    EXPECT_GT (piano.pianoVoices(), 0);

    // Switching while a piano note sounds leaves it alone: not rendered, not released.
    const int sounding = piano.pianoVoices();
    piano.callback.setDrumMode (true);
    piano.blocksFor (1.0);
    EXPECT_EQ (piano.pianoVoices(), sounding);
}

TEST (AudioCallback, VolumeScalesEveryChannelAndZeroIsSilence)
{
    // Two rigs with the same noise seed render the same drums; one at half volume.
    CallbackRig full, half, mute;
    // Scaling by 0.5 is exact in float, so the check below can demand equal samples rather than
    // near ones.
    half.callback.setVolume (0.5f);
    mute.callback.setVolume (0.0f);
    for (auto* rig : { &full, &half, &mute })
    {
        rig->callback.setDrumMode (true);
        rig->play (10, 42, 0.2);
        rig->block();
    }

    ASSERT_GT (peakOf (full.output), 0.1f);
    EXPECT_EQ (peakOf (mute.output), 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (half.output.getSample (c, i), 0.5f * full.output.getSample (c, i)) << c << ", " << i;
}

// Out-of-range values clamp to 0..1: infinities go to the nearer bound and NaN goes to 0.
TEST (AudioCallback, PreviewSettersClampTheVolumeAndSetTheDrumMode)
{
    AudioCallback callback;
    EXPECT_EQ (callback.volume.load(), 1.0f);
    EXPECT_FALSE (callback.drumMode.load());

    const auto setVolume = callback.makeVolumeSetter();
    const std::vector<std::pair<float, float>> cases {
        { 1.7f, 1.0f },
        { -0.2f, 0.0f },
        { -0.5f, 0.0f },
        { 1.5f, 1.0f },
        { 0.3f, 0.3f },
        { 0.0f, 0.0f },
        { 1.0f, 1.0f },
        { std::numeric_limits<float>::infinity(), 1.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (const auto& [given, stored] : cases)
    {
        setVolume (given);
        EXPECT_EQ (callback.volume.load(), stored) << given;
    }

    const auto setDrumMode = callback.makeDrumModeSetter();
    setDrumMode (true);
    EXPECT_TRUE (callback.drumMode.load());
    setDrumMode (false);
    EXPECT_FALSE (callback.drumMode.load());
}

TEST (AudioCallback, MissingPartsAreSkipped)
{
    // Nothing set: the device's buffers are cleared.
    CallbackRig rig;
    // With all three pointers null the 0.5 garbage must still become silence.
    rig.callback.processor = nullptr;
    rig.callback.pianoSynth = nullptr;
    rig.callback.drumSynth = nullptr;
    rig.block();
    EXPECT_EQ (peakOf (rig.output), 0.0f);

    // Drum mode without a drum engine: the piano plays.
    CallbackRig noDrums;
    // Drum mode with no drum engine falls back to the piano.
    noDrums.callback.drumSynth = nullptr;
    noDrums.callback.setDrumMode (true);
    noDrums.play (1, 69, 1.0);
    noDrums.blocksFor (0.1);
    EXPECT_GT (noDrums.pianoVoices(), 0);
    EXPECT_GT (peakOf (noDrums.output), 0.01f);
}

TEST (AudioCallback, OnlyTheFirstTwoChannelsSoundAndGapsAreSurvived)
{
    CallbackRig mono (1);
    mono.callback.setDrumMode (true);
    mono.play (10, 38, 0.2);
    mono.block();
    EXPECT_GT (peakOf (mono.output, 0), 0.1f);

    // Channels 2 to 5 start at 0.5 and must end at exactly 0: they are cleared, not rendered.
    CallbackRig six (6);
    six.play (1, 69, 1.0);
    six.blocksFor (0.1);
    EXPECT_GT (peakOf (six.output, 0), 0.01f);
    EXPECT_GT (peakOf (six.output, 1), 0.01f);
    for (int c = 2; c < 6; ++c)
        EXPECT_EQ (peakOf (six.output, c), 0.0f) << "channel " << c;

    // A device may pass a null pointer for a channel it does not use.
    CallbackRig gap (3);
    gap.callback.setDrumMode (true);
    gap.play (10, 38, 0.2);
    // Calls the callback directly, so this block does not advance the rig's clock.
    float* channels[] = { gap.output.getWritePointer (0), nullptr, gap.output.getWritePointer (2) };
    for (int c = 0; c < 3; ++c)
        juce::FloatVectorOperations::fill (gap.output.getWritePointer (c), 0.5f, 512);
    gap.callback.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 3, 512, {});
    EXPECT_GT (peakOf (gap.output, 0), 0.1f);
    EXPECT_EQ (peakOf (gap.output, 2), 0.0f);

    // And one with no outputs at all still advances the player.
    CallbackRig none (1);
    none.play (1, 60, 0.5);
    // A null channel array with a count of 0; piano voices afterwards show the player still ran
    // and its events reached the piano.
    none.callback.audioDeviceIOCallbackWithContext (nullptr, 0, nullptr, 0, 512, {});
    EXPECT_GT (none.pianoVoices(), 0);
}

// 3 rates × 2 block sizes × 2 modes gives 12 rigs, each rendering 16384 samples: 16384 blocks of 1
// or two blocks of 8192.
TEST (AudioCallback, BlockSizesFromOneTo8192AndRatesFrom8kTo192kPlay)
{
    for (double rate : { 8000.0, 44100.0, 192000.0 })
    {
        for (int blockSize : { 1, 8192 })
        {
            for (bool drumMode : { false, true })
            {
                CallbackRig rig;
                FakeAudioDeviceType type (rate, blockSize);
                bool failOpen = false;
                // Starting the callback on this device prepares the engines for its rate and block
                // size, replacing the rig's 44.1 kHz, 512-sample preparation.
                FakeAudioDevice device (rate, blockSize, failOpen);
                rig.callback.audioDeviceAboutToStart (&device);
                rig.callback.setDrumMode (drumMode);
                rig.play (10, drumMode ? 38 : 60, 0.2);

                float peak = 0.0f;
                bool finite = true;
                for (int done = 0; done < 16384; done += blockSize)
                {
                    rig.block (blockSize);
                    peak = std::max (peak, peakOf (rig.output));
                    finite = finite && allFinite (rig.output);
                }
                EXPECT_TRUE (finite) << rate << " Hz, blocks of " << blockSize << ", drums " << drumMode;
                EXPECT_GT (peak, 0.01f) << rate << " Hz, blocks of " << blockSize << ", drums " << drumMode;
            }
        }
    }
}

TEST (AudioCallback, DeviceStartPreparesEverythingAndDeviceStopDropsPendingOutput)
{
    CallbackRig rig;
    bool failOpen = false;
    FakeAudioDevice device (48000.0, 256, failOpen);

    // A null device changes nothing: the drums stay at 44.1 kHz.
    rig.callback.audioDeviceAboutToStart (nullptr);
    EXPECT_EQ (rig.drums.getSampleRate(), 44100.0);

    rig.drums.noteOn (49, 100);
    rig.callback.audioDeviceAboutToStart (&device);
    EXPECT_EQ (rig.drums.getSampleRate(), 48000.0);
    EXPECT_EQ (rig.drums.getActiveVoiceCount(), 0) << "a device start cuts the drums";
    EXPECT_EQ (rig.player.currentSampleRate.load(), 48000.0);
    EXPECT_EQ (rig.player.currentBlockSize.load(), 256);
    EXPECT_NE (rig.log.text().find ("[PianoSynth] prepareToPlay called with sampleRate=48000 bufferSize=256\n"), std::string::npos);

    rig.player.pendingOutput.push_back (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // Stopping the device empties the player's pending output.
    rig.callback.audioDeviceStopped();
    EXPECT_TRUE (rig.player.pendingOutput.empty());
}

TEST (AudioCallback, ADeviceOpenedAfterTheDefaultFailedPlays)
{
    CallbackRig rig;
    rig.callback.setDrumMode (true);

    juce::AudioDeviceManager deviceManager;
    auto type = std::make_unique<FakeAudioDeviceType> (48000.0, 256);
    // The reference outlives the move because the manager owns the type until it is destroyed at
    // the end of the test.
    auto& fakeType = *type;
    deviceManager.addAudioDeviceType (std::move (type));

    // Start-up on a machine whose default device does not open.
    fakeType.failOpen = true;
    // initialise returns an error text when the default device fails, yet the callback can still
    // be registered afterwards.
    EXPECT_NE (deviceManager.initialise (0, 2, nullptr, true), juce::String());
    EXPECT_EQ (deviceManager.getCurrentAudioDevice(), nullptr);
    deviceManager.addAudioCallback (&rig.callback);

    // Later the user picks the device in the audio settings.
    fakeType.failOpen = false;
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = FakeAudioDeviceType::deviceName;
    // Opening the device through the manager must start the registered callback on it, which is
    // what re-prepares the drums for 48 kHz.
    ASSERT_EQ (deviceManager.setAudioDeviceSetup (setup, true), juce::String());
    auto* device = dynamic_cast<FakeAudioDevice*> (deviceManager.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (rig.drums.getSampleRate(), 48000.0) << "the callback was prepared for the new device";

    rig.play (10, 38, 0.2);
    // pump(n) runs n device blocks; with the callback registered its result must exceed 0.1, and
    // after removal it must be 0.
    EXPECT_GT (device->pump (4), 0.1f);

    deviceManager.removeAudioCallback (&rig.callback);
    EXPECT_EQ (device->pump (1), 0.0f) << "an unregistered callback is not called";
    deviceManager.closeAudioDevice();
}
} // namespace corvanta::test
