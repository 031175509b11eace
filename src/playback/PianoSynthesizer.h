#pragma once

#include "playback/PianoSynthLog.h"
#include "playback/SoundFontSynth.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace corvanta
{
/** The preview's melodic engine: every note event, whatever its channel, plays on the first
    preset of the piano SoundFont, then a room reverb and a fixed gain follow.

    Diagnostic lines beginning "[PianoSynth] " go to standard error through PianoSynthLog, so the
    audio thread's lines neither wait nor allocate. loadSoundFont and prepareToPlay run on the
    message thread while no block is processed; processBlock and allNotesOff on the audio thread
    only.
*/
class PianoSynthesizer
{
public:
    PianoSynthesizer();
    ~PianoSynthesizer();

    /** Loads the bundle's SoundFont, else the fallback one; stays without a SoundFont when
        neither exists or the file found cannot be read as one. */
    void loadSoundFont();

    /** loadSoundFont with its two locations given: the candidate first, the fallback when the
        candidate is not an existing file. An empty or relative fallback counts as none. */
    void loadSoundFontFrom (const juce::File& candidate, const juce::String& fallbackPath);

    void prepareToPlay (double newSampleRate, int blockSize);

    /** Plays the block's events and renders into channels 0 and 1 of the (cleared) buffer. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Every sounding voice that is not already releasing enters its release. */
    void allNotesOff();

    bool hasSoundFont() const noexcept { return soundFont != nullptr; }

    /** The SoundFont layer, or nullptr when none is loaded. */
    SoundFontSynth* getSoundFont() const noexcept { return soundFont.get(); }

    /** Floats the interleaved render buffer holds: 2 x the largest block seen so far. */
    size_t getInterleavedBufferSize() const noexcept { return interleavedBuffer.size(); }

    /** <folder of the executable>/Contents/Resources/Tovel_Piano.sf2 */
    static juce::File getBundleSoundFontFile();

    /** The fixed second location set at build time (may be empty). */
    static juce::String getFallbackSoundFontPath();

    static constexpr float outputGain = 1.5f;

private:
    void setSynthOutput();

    PianoSynthLog& log;
    std::unique_ptr<SoundFontSynth> soundFont;
    juce::dsp::Reverb reverb;
    double sampleRate = 44100.0;
    std::vector<float> interleavedBuffer;

    JUCE_DECLARE_NON_COPYABLE (PianoSynthesizer)
};
} // namespace corvanta
