#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace corvanta
{
/** The rate to prepare an engine's reverb with. Its delay lines are tuned in samples at
    44.1 kHz and scaled to the rate, so a rate far below any real device's (or not a number)
    would leave them empty; such a rate is raised to the lowest one they work at, and an
    infinite one is held to a size that can be allocated. */
double reverbRateFor (double sampleRate) noexcept;

/** The engines' room: full stereo width, never frozen. */
juce::Reverb::Parameters roomReverbParameters (float roomSize, float damping, float wetLevel, float dryLevel) noexcept;

/** Runs the reverb over the whole buffer in place: one channel as mono, two as stereo; any
    other channel count passes unprocessed. */
void applyReverb (juce::dsp::Reverb& reverb, juce::AudioBuffer<float>& buffer) noexcept;
} // namespace corvanta
