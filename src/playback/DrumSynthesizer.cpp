/*
 * Synthesises drum hits without samples. processBlock reads the block's note-ons and all-notes-off
 * controllers, noteOn claims a voice and loads its row from the drum voice table, and renderVoice
 * produces one sample per active voice while advancing its phase, pitch sweep and age. The summed
 * voices pass through a tanh soft clipper, the room reverb and a fixed gain. prepareToPlay sets
 * the rate and reverb for the device.
 */
#include "playback/DrumSynthesizer.h"

#include "playback/DrumVoiceTable.h"
#include "playback/EngineReverb.h"

#include <cmath>
#include <ctime>

namespace corvanta
{
namespace
{
    std::uint32_t clockSeed()
    {
        // time_t is cut to 32 bits, so two engines built in the same second get the same noise.
        return (std::uint32_t) std::time (nullptr);
    }

    bool isValidRate (double rate)
    {
        // NaN fails both tests, as do zero, negative and infinite rates.
        return rate >= 1.0 && std::isfinite (rate);
    }
} // namespace

DrumSynthesizer::DrumSynthesizer()
    : DrumSynthesizer (clockSeed()) {}

DrumSynthesizer::DrumSynthesizer (std::uint32_t noiseSeed)
    : noiseGenerator (noiseSeed) {}

void DrumSynthesizer::prepareToPlay (double newSampleRate)
{
    // A rate of 0 would give every voice an infinite phase step.
    sampleRate = isValidRate (newSampleRate) ? newSampleRate : 44100.0;
    allNotesOff();

    reverb.prepare ({ reverbRateFor (sampleRate), 512, 2 });

    // Room size 0.3, damping 0.6, 15% wet over 85% dry.
    reverb.setParameters (roomReverbParameters (0.3f, 0.6f, 0.15f, 0.85f));
}

void DrumSynthesizer::noteOn (int noteNumber, int velocity)
{
    DrumVoice* chosen = nullptr;
    for (auto& voice : voices)
    {
        if (! voice.active)
        {
            chosen = &voice;
            break;
        }
    }

    if (chosen == nullptr)
    {
        // Strictly greater: the lowest index wins a tie, and a voice triggered in this
        // block (age 0) is never taken.
        double oldest = 0.0;
        for (auto& voice : voices)
        {
            if (voice.age > oldest)
            {
                oldest = voice.age;
                chosen = &voice;
            }
        }
    }

    if (chosen == nullptr)
        return;

    const auto& parameters = drumVoiceParametersForNote (noteNumber);
    auto& voice = *chosen;
    voice.phase = 0.0;
    voice.age = 0.0;
    voice.active = true;
    // Velocity 127 gives full level; velocity 64 gives about 0.5.
    voice.velocity = (float) velocity / 127.0f;
    voice.type = parameters.type;
    voice.frequency = parameters.baseFrequency;
    voice.decay = parameters.decay;
    voice.noiseMix = parameters.noiseMix;
    voice.toneMix = parameters.toneMix;
    voice.sweep = parameters.sweep;
    // A 150 Hz kick at 44.1 kHz steps 150 / 44100, about 0.0034 cycles per sample.
    voice.phaseIncrement = (double) parameters.baseFrequency / sampleRate;
}

void DrumSynthesizer::allNotesOff()
{
    for (auto& voice : voices)
    {
        voice.active = false;
        voice.phase = 0.0;
        voice.age = 0.0;
    }
}

int DrumSynthesizer::getActiveVoiceCount() const noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        count += voice.active ? 1 : 0;
    return count;
}

float DrumSynthesizer::renderVoice (DrumVoice& voice)
{
    // The high-pass memory is one value for every voice of every drum engine, kept for the
    // life of the process.
    static float lastNoise = 0.0f;

    const auto tone = (float) std::sin (2.0 * juce::MathConstants<double>::pi * voice.phase);
    float noise = noiseDistribution (noiseGenerator);

    // Types 2, 3, 7 and 8 (hi-hats, cymbals, ride) take their noise through a one-sample
    // difference against the shared memory.
    if (voice.type == 2 || voice.type == 3 || voice.type == 7 || voice.type == 8)
    {
        const float highPassed = 2.0f * (noise - lastNoise);
        lastNoise = 0.99f * noise;
        noise = highPassed;
    }

    // The decay is raised to the power of the age: the kick's 0.9985 falls below the 0.001 cutoff
    // after about 4600 samples, about 0.1 s at 44.1 kHz.
    const float envelope = std::pow (voice.decay, (float) voice.age);
    // The first ten samples rise from zero, so the trigger sample itself is silent.
    const float ramp = voice.age < 10.0 ? (float) voice.age / 10.0f : 1.0f;

    voice.phase += voice.phaseIncrement;
    if (voice.phase >= 1.0)
        voice.phase -= 1.0;

    // The kick's 0.97 sweep takes 150 Hz below the 20 Hz floor after 67 samples; from then on the
    // voice stays at 20 Hz.
    voice.frequency *= voice.sweep;
    if (voice.frequency < 20.0f)
        voice.frequency = 20.0f;
    voice.phaseIncrement = (double) voice.frequency / sampleRate;

    voice.age += 1.0;

    if (envelope < 0.001f)
        voice.active = false;

    return voice.velocity * (tone * voice.toneMix + noise * voice.noiseMix) * envelope * ramp;
}

void DrumSynthesizer::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    for (const auto event : midi)
    {
        if (event.numBytes < 3)
            continue;

        const int status = event.data[0] & 0xf0;
        // A note-on with velocity 0 counts as a note-off and is skipped; the channel nibble is
        // masked off, so every channel plays.
        if (status == 0x90 && event.data[2] > 0)
            noteOn (event.data[1], event.data[2]);
        else if (status == 0xb0 && (event.data[1] == 123 || event.data[1] == 120))
            allNotesOff();
    }

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    auto* left = numChannels >= 1 ? buffer.getWritePointer (0) : nullptr;
    auto* right = numChannels >= 2 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        float sum = 0.0f;
        for (auto& voice : voices)
            if (voice.active)
                sum += renderVoice (voice);

        // tanh bounds the mix to plus or minus 1.2 before the reverb and the 1.5 gain.
        const float out = std::tanh (0.8f * sum) * 1.2f;
        // Only channels 0 and 1 are written; any others keep what they held.
        if (left != nullptr)
            left[i] = out;
        if (right != nullptr)
            right[i] = out;
    }

    applyReverb (reverb, buffer);
    buffer.applyGain (outputGain);
}
} // namespace corvanta
