/*
 * Drives DrumSynthesizer through MIDI blocks and reads back voice state through getVoice and
 * getActiveVoiceCount. The tests cover voice lifetime, the voice type each note gets, voice
 * stealing, controllers, channel routing, seeded repeatability and finite output at many rates.
 * DrumRig holds one synthesizer prepared at 44100 Hz and a buffer that is reused. Each render call
 * is one block, so voice ages and activity carry over from one call to the next.
 */
#include "playback/DrumSynthesizer.h"
#include "AudioProbe.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
namespace
{
    // Note-ons default to channel 10 at velocity 100.
    juce::MidiMessage on (int note, int velocity = 100, int channel = 10)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }

    struct DrumRig
    {
        // A fixed seed by default, so two rigs built alike render the same samples.
        explicit DrumRig (int channels = 2, std::uint32_t seed = 1234)
            : drums (seed), buffer (channels, 512)
        {
            drums.prepareToPlay (44100.0);
        }

        void render (int numSamples, juce::MidiBuffer midi = {})
        {
            // The contents are not kept, so clear() gives processBlock a silent block of exactly
            // numSamples.
            buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
            buffer.clear();
            drums.processBlock (buffer, midi);
        }

        DrumSynthesizer drums;
        juce::AudioBuffer<float> buffer;
    };
} // namespace

TEST (DrumSynthesizer, VoiceEndsInTheSampleItsEnvelopeFallsBelowOneThousandth)
{
    // Closed hi-hat, decay 0.95: 0.95^135 is the first power below 0.001.
    DrumRig rig;
    // The note starts at position 0, so its voice gains one age per rendered sample and reaches
    // 135 by the end of the block.
    rig.render (135, midiOf ({ on (42) }));
    EXPECT_TRUE (rig.drums.getVoice (0).active);
    EXPECT_EQ (rig.drums.getVoice (0).age, 135.0);

    // The 136th sample is the one that ends the voice.
    rig.render (1);
    EXPECT_FALSE (rig.drums.getVoice (0).active);
    EXPECT_EQ (rig.drums.getVoice (0).age, 136.0);

    rig.render (64);
    EXPECT_EQ (rig.drums.getVoice (0).age, 136.0) << "an ended voice is not rendered";
}

TEST (DrumSynthesizer, NotesPickTheirVoiceTypeAndFallBackByRange)
{
    // Notes below the mapped range, such as 0 and 34, give type 0. Notes above it, such as 60, 68,
    // 71 and 127, give type 2. Notes 69 and 70 inside that high range map to 12.
    const std::vector<std::pair<int, int>> noteToType {
        { 0, 0 },
        { 34, 0 },
        { 35, 0 },
        { 36, 0 },
        { 37, 10 },
        { 38, 1 },
        { 39, 9 },
        { 40, 1 },
        { 41, 4 },
        { 42, 2 },
        { 44, 2 },
        { 45, 5 },
        { 46, 3 },
        { 48, 6 },
        { 49, 7 },
        { 51, 8 },
        { 54, 12 },
        { 56, 11 },
        { 57, 7 },
        { 58, 5 },
        { 59, 8 },
        { 60, 2 },
        { 68, 2 },
        { 69, 12 },
        { 70, 12 },
        { 71, 2 },
        { 127, 2 },
    };

    for (const auto& [note, type] : noteToType)
    {
        // No prepareToPlay is needed here, because noteOn is called directly and only the chosen
        // type is read. The first note always lands in voice 0.
        DrumSynthesizer drums (1);
        drums.noteOn (note, 127);
        EXPECT_EQ (drums.getVoice (0).type, type) << "note " << note;
    }
}

TEST (DrumSynthesizer, SeventeenthNoteOfOneBlockIsDropped)
{
    DrumRig rig;
    juce::MidiBuffer midi;
    // Sixteen hi-hats at position 0 fill every voice with equal age. The crash that follows must
    // take none of them.
    for (int i = 0; i < 16; ++i)
        midi.addEvent (on (42), 0);
    midi.addEvent (on (49), 0);

    rig.render (8, midi);

    for (int i = 0; i < DrumSynthesizer::numVoices; ++i)
    {
        EXPECT_TRUE (rig.drums.getVoice (i).active);
        EXPECT_EQ (rig.drums.getVoice (i).type, 2) << "voice " << i;
    }
}

TEST (DrumSynthesizer, FullEngineStealsTheOldestVoiceAndTheLowestIndexOnATie)
{
    DrumRig rig;

    // Crashes ring for seconds; each starts one sample after the one before.
    for (int i = 0; i < 16; ++i)
        rig.render (1, midiOf ({ on (49) }));
    ASSERT_EQ (rig.drums.getActiveVoiceCount(), 16);
    EXPECT_EQ (rig.drums.getVoice (0).age, 16.0);
    EXPECT_EQ (rig.drums.getVoice (15).age, 1.0);

    // The kick replaces voice 0. Voice 1 keeps type 7, the type note 49 maps to in the table
    // above.
    rig.render (1, midiOf ({ on (36) }));
    EXPECT_EQ (rig.drums.getVoice (0).type, 0) << "the oldest voice was taken";
    EXPECT_EQ (rig.drums.getVoice (1).type, 7);

    // Sixteen voices of equal age: the lowest index gives way.
    DrumRig tie;
    juce::MidiBuffer sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.addEvent (on (49), 0);
    // Ten samples leave all sixteen voices at age 10.
    tie.render (10, sixteen);
    tie.render (1, midiOf ({ on (36) }));
    EXPECT_EQ (tie.drums.getVoice (0).type, 0);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ (tie.drums.getVoice (i).type, 7) << "voice " << i;
}

TEST (DrumSynthesizer, NoteOffsAndZeroVelocityChangeNothing)
{
    DrumRig rig;
    rig.render (100, midiOf ({ on (38) }));
    const auto before = rig.drums.getVoice (0);

    // A note-off for the sounding note, a velocity-0 note-on and a note-off for a silent key. The
    // voice simply ages from 100 to 200.
    rig.render (100, midiOf ({ juce::MidiMessage::noteOff (10, 38), on (38, 0), juce::MidiMessage::noteOff (10, 42) }));

    EXPECT_EQ (rig.drums.getActiveVoiceCount(), 1);
    EXPECT_TRUE (rig.drums.getVoice (0).active);
    EXPECT_EQ (rig.drums.getVoice (0).age, before.age + 100.0);
}

TEST (DrumSynthesizer, AllNotesOffControllersCutEveryVoice)
{
    for (int controller : { 123, 120 })
    {
        DrumRig rig;
        rig.render (64, midiOf ({ on (36), on (42), on (49) }));
        ASSERT_EQ (rig.drums.getActiveVoiceCount(), 3);

        // Channel 5 is not the drum channel, so these controllers act whatever their channel. A
        // cut voice also has its age reset to 0.
        rig.render (64, midiOf ({ juce::MidiMessage::controllerEvent (5, controller, 0) }));
        EXPECT_EQ (rig.drums.getActiveVoiceCount(), 0) << "controller " << controller;
        EXPECT_EQ (rig.drums.getVoice (0).age, 0.0);
    }

    DrumRig other;
    other.render (64, midiOf ({ on (36), juce::MidiMessage::controllerEvent (1, 7, 0) }));
    EXPECT_EQ (other.drums.getActiveVoiceCount(), 1) << "other controllers are ignored";
}

TEST (DrumSynthesizer, SweepingVoiceStopsAtTwentyHertz)
{
    // The kick falls by 3 % per sample from 150 Hz.
    DrumRig rig;
    // The 400-sample block runs well past the point where the sweep reaches its floor. The phase
    // step then equals frequency divided by the 44100 Hz rate.
    rig.render (400, midiOf ({ on (36) }));
    EXPECT_FLOAT_EQ (rig.drums.getVoice (0).frequency, 20.0f);
    EXPECT_DOUBLE_EQ (rig.drums.getVoice (0).phaseIncrement, 20.0 / 44100.0);
}

TEST (DrumSynthesizer, SignalGoesToTheFirstTwoChannelsOnly)
{
    DrumRig mono (1);
    // A single-channel buffer still receives the signal.
    mono.render (2048, midiOf ({ on (38) }));
    EXPECT_GT (peakOf (mono.buffer, 0), 0.1f);
    EXPECT_TRUE (allFinite (mono.buffer));

    // Six channels skip the reverb, so both driven channels carry the same signal.
    DrumRig six (6);
    six.render (2048, midiOf ({ on (38) }));
    EXPECT_GT (peakOf (six.buffer, 0), 0.1f);
    // ASSERT stops at the first sample that differs instead of reporting all 2048.
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (six.buffer.getSample (0, i), six.buffer.getSample (1, i)) << "sample " << i;
    for (int c = 2; c < 6; ++c)
        EXPECT_EQ (peakOf (six.buffer, c), 0.0f) << "channel " << c;

    DrumRig stereo (2);
    stereo.render (2048, midiOf ({ on (38) }));
    EXPECT_GT (peakOf (stereo.buffer, 1), 0.1f);
}

TEST (DrumSynthesizer, OutputIsRepeatableWithAFixedSeedOnly)
{
    const auto renderPattern = [] (std::uint32_t seed)
    {
        DrumRig rig (2, seed);
        rig.render (4096, midiOf ({ on (36), on (42), on (46), on (51) }));
        // The buffer is returned by value, so it outlives the rig.
        return rig.buffer;
    };

    const auto first = renderPattern (77);
    const auto second = renderPattern (77);
    const auto other = renderPattern (78);

    bool sameAsSecond = true, sameAsOther = true;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
        {
            // A single sample that differs is enough to clear either flag.
            sameAsSecond = sameAsSecond && first.getSample (c, i) == second.getSample (c, i);
            sameAsOther = sameAsOther && first.getSample (c, i) == other.getSample (c, i);
        }
    EXPECT_TRUE (sameAsSecond);
    EXPECT_FALSE (sameAsOther);
}

TEST (DrumSynthesizer, FirstSampleOfANoteIsSilentAndTheOutputStaysBounded)
{
    DrumRig rig (2);
    juce::MidiBuffer all;
    // Notes 35 to 50 are sixteen notes, one for each voice, all at full velocity.
    for (int note = 35; note <= 50; ++note)
        all.addEvent (on (note, 127), 0);
    rig.render (4096, all);

    EXPECT_EQ (rig.buffer.getSample (0, 0), 0.0f) << "the attack ramp starts at 0";
    EXPECT_TRUE (allFinite (rig.buffer));
    // Sixteen loud voices: the clipper holds the mix below 1.2 before the reverb and the gain.
    EXPECT_LT (peakOf (rig.buffer), 4.0f);
    EXPECT_GT (peakOf (rig.buffer), 1.0f);
}

TEST (DrumSynthesizer, AnyRateAndBlockSizeRendersFiniteSound)
{
    // Each case renders 8192 samples, either as 8192 one-sample blocks or as a single block.
    for (double rate : { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        for (int blockSize : { 1, 8192 })
        {
            DrumSynthesizer drums (5);
            drums.prepareToPlay (rate);
            juce::AudioBuffer<float> buffer (2, blockSize);
            float peak = 0.0f;
            bool finite = true;
            for (int done = 0; done < 8192; done += blockSize)
            {
                buffer.clear();
                // Only the first block carries the notes.
                auto midi = done == 0 ? midiOf ({ on (36), on (42) }) : juce::MidiBuffer();
                drums.processBlock (buffer, midi);
                peak = std::max (peak, peakOf (buffer));
                finite = finite && allFinite (buffer);
            }
            EXPECT_TRUE (finite) << rate << " Hz, blocks of " << blockSize;
            EXPECT_GT (peak, 0.1f) << rate << " Hz, blocks of " << blockSize;
        }
    }

    // A device reporting no rate must not give the voices an infinite phase step.
    DrumSynthesizer broken (5);
    // A rate of 0 is passed through unchanged, and the rendered block must still be finite.
    broken.prepareToPlay (0.0);
    juce::AudioBuffer<float> buffer (2, 1024);
    buffer.clear();
    auto midi = midiOf ({ on (38) });
    broken.processBlock (buffer, midi);
    EXPECT_TRUE (allFinite (buffer));
}
} // namespace corvanta::test
