#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <random>

namespace corvanta
{
/** The preview's drum machine: 16 voices, each a decaying sine mixed with white noise, chosen
    per note after the General MIDI percussion key map, then a soft clipper, a small room
    reverb and a fixed gain. No samples, no files.

    Everything but prepareToPlay runs on the audio thread and neither allocates nor locks.
    Voices end by their own decay: note-offs are ignored.
*/
class DrumSynthesizer
{
public:
    struct DrumVoice
    {
        bool active = false;
        int type = 0;
        double phase = 0.0; // cycles, 0 <= phase < 1
        double phaseIncrement = 0.0; // cycles per sample
        double age = 0.0; // samples rendered since the trigger
        float velocity = 0.0f;
        float frequency = 0.0f;
        float decay = 0.0f;
        float noiseMix = 0.0f;
        float toneMix = 0.0f;
        float sweep = 1.0f;
    };

    static constexpr int numVoices = 16;
    static constexpr float outputGain = 1.5f;

    /** Seeds the noise generator with the calendar time in whole seconds. */
    DrumSynthesizer();

    /** Seeds the noise generator with a fixed value, for repeatable output. */
    explicit DrumSynthesizer (std::uint32_t noiseSeed);

    /** Stores the rate, cuts every voice and prepares the reverb. */
    void prepareToPlay (double newSampleRate);

    /** Triggers a voice: a free one, else the one that has sounded longest; dropped when
        every voice was triggered in this very block. */
    void noteOn (int noteNumber, int velocity);

    void allNotesOff();

    /** Applies the block's note-ons and all-notes-off controllers, then renders the whole
        block into channels 0 and 1. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** The voice's next sample; advances it and ends it once its envelope has died away. */
    float renderVoice (DrumVoice& voice);

    const DrumVoice& getVoice (int index) const noexcept { return voices[(size_t) index]; }
    int getActiveVoiceCount() const noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

private:
    std::array<DrumVoice, numVoices> voices {};
    double sampleRate = 44100.0;
    juce::dsp::Reverb reverb;
    std::mt19937 noiseGenerator;
    std::uniform_real_distribution<float> noiseDistribution { -1.0f, 1.0f };

    JUCE_DECLARE_NON_COPYABLE (DrumSynthesizer)
};
} // namespace corvanta
