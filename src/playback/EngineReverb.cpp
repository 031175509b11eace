/*
 * Helpers the engines share to set up and run a juce::dsp::Reverb.
 */
#include "playback/EngineReverb.h"

namespace corvanta
{
double reverbRateFor (double sampleRate) noexcept
{
    static constexpr double lowestRate = 8000.0;
    static constexpr double highestRate = 1'000'000.0;
    // Negated so that NaN, which fails every comparison, also takes 8000; 0 gives 8000, 48000
    // stays, and infinity gives 1,000,000.
    if (! (sampleRate >= lowestRate))
        return lowestRate;
    return sampleRate < highestRate ? sampleRate : highestRate;
}

juce::Reverb::Parameters roomReverbParameters (float roomSize, float damping, float wetLevel, float dryLevel) noexcept
{
    juce::Reverb::Parameters parameters;
    parameters.roomSize = roomSize;
    parameters.damping = damping;
    parameters.wetLevel = wetLevel;
    parameters.dryLevel = dryLevel;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    return parameters;
}

void applyReverb (juce::dsp::Reverb& reverb, juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    if (numChannels != 1 && numChannels != 2)
        return;

    // The block wraps the buffer's own channels, so the reverb writes its output in place.
    juce::dsp::AudioBlock<float> block (buffer);
    reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
}
} // namespace corvanta
