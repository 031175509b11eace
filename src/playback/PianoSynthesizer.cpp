/*
 * Drives a SoundFontSynth from each MIDI block: the block's note events go to the synth, which
 * renders into an interleaved stereo scratch buffer. That buffer is split into the first two
 * channels, then the room reverb and outputGain are applied. Loading and prepareToPlay both set
 * the synth's output rate from the last prepared device rate, so either may come first.
 * Message-thread diagnostics are formatted and written at once; audio-thread ones use
 * PianoSynthLog's queued calls, several throttled by process-wide counters.
 */
#include "playback/PianoSynthesizer.h"

#include "playback/EngineReverb.h"
#include "playback/PianoSynthLog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#ifndef CORVANTA_FALLBACK_SOUNDFONT
    #define CORVANTA_FALLBACK_SOUNDFONT ""
#endif

namespace corvanta
{
namespace
{
    // The synthesiser takes a whole number of frames per second; a device rate that is not
    // a number, or absurdly large, must not reach an int conversion.
    int synthOutputRate (double rate)
    {
        // Written negated so that NaN, which fails every comparison, also takes the default of
        // 44100, as zero and negative rates do.
        if (! (rate >= 1.0))
            return 44100;
        return (int) std::min (rate, 10'000'000.0);
    }

    // Message thread only: the audio thread's lines go through the log's queue.
    template <typename... Parts>
    void logLine (const Parts&... parts)
    {
        std::ostringstream text;
        (text << ... << parts);
        PianoSynthLog::instance().writeLine (text.str());
    }

    float peakOf (const float* samples, size_t count)
    {
        float peak = 0.0f;
        for (size_t i = 0; i < count; ++i)
            peak = std::max (peak, std::abs (samples[i]));
        return peak;
    }
} // namespace

PianoSynthesizer::PianoSynthesizer()
    : log (PianoSynthLog::instance())
{
    reverb.setParameters (roomReverbParameters (0.55f, 0.4f, 0.18f, 0.82f));
}

PianoSynthesizer::~PianoSynthesizer() = default;

juce::File PianoSynthesizer::getBundleSoundFontFile()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile ("Contents")
        .getChildFile ("Resources")
        .getChildFile ("Tovel_Piano.sf2");
}

juce::String PianoSynthesizer::getFallbackSoundFontPath()
{
    return CORVANTA_FALLBACK_SOUNDFONT;
}

void PianoSynthesizer::loadSoundFont()
{
    loadSoundFontFrom (getBundleSoundFontFile(), getFallbackSoundFontPath());
}

void PianoSynthesizer::loadSoundFontFrom (const juce::File& candidate, const juce::String& fallbackPath)
{
    auto file = candidate;
    if (! file.existsAsFile())
    {
        // A relative path cannot be turned into a juce::File, so it counts as no fallback at all.
        if (fallbackPath.isEmpty() || ! juce::File::isAbsolutePath (fallbackPath))
            return;
        file = juce::File (fallbackPath);
    }

    // The fallback may be missing too; returning here leaves any SoundFont already loaded in
    // place.
    if (! file.existsAsFile())
        return;

    // From here on the previous SoundFont is dropped before the new one is read, so a failed load
    // leaves none rather than the old one.
    soundFont.reset();

    logLine ("Attempting to load SoundFont: ", file.getFullPathName());
    soundFont = SoundFontSynth::loadFromFile (file.getFullPathName());
    if (soundFont == nullptr)
    {
        logLine ("FAILED to load SoundFont!");
        return;
    }

    // Applies the rate last given to prepareToPlay, or 44100 if it has not run yet, since a
    // freshly loaded synth knows no device rate.
    setSynthOutput();

    logLine ("SoundFont loaded successfully!");
    const int presetCount = soundFont->getPresetCount();
    logLine ("SoundFont has ", presetCount, " presets");
    if (presetCount >= 1)
    {
        const char* name = soundFont->getPresetName (0);
        logLine ("Preset 0 name: ", name != nullptr ? name : "(null)");
    }
}

void PianoSynthesizer::setSynthOutput()
{
    soundFont->setOutput (synthOutputRate (sampleRate), 0.0f);
}

void PianoSynthesizer::prepareToPlay (double newSampleRate, int blockSize)
{
    logLine ("prepareToPlay called with sampleRate=", newSampleRate, " bufferSize=", blockSize);
    sampleRate = newSampleRate;

    if (soundFont != nullptr)
    {
        logLine ("Setting TSF output to sampleRate=", synthOutputRate (sampleRate));
        setSynthOutput();
    }
    else
    {
        logLine ("WARNING: SoundFont not loaded yet in prepareToPlay!");
    }

    reverb.prepare ({ reverbRateFor (sampleRate), (juce::uint32) std::max (1, blockSize), 2 });
    reverb.reset();

    interleavedBuffer.resize (2 * (size_t) std::max (0, blockSize));
}

void PianoSynthesizer::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Shared by every instance for the life of the process.
    static std::int64_t callCount = 0;
    static std::int64_t audioCheckCounter = 0;
    static std::int64_t noSfCounter = 0;

    if (soundFont == nullptr)
    {
        // Post-increment: the 1st, 1001st, 2001st... blocks without a SoundFont log, passing
        // counts 1, 1001, 2001; the buffer is returned untouched.
        if (noSfCounter++ % 1000 == 0)
            log.noSoundFont (noSfCounter);
        return;
    }

    ++callCount;
    if (! midi.isEmpty())
        log.processBlockCall (callCount, midi.getNumEvents());

    const int numSamples = buffer.getNumSamples();
    const auto interleavedCount = 2 * (size_t) numSamples;
    if (interleavedBuffer.size() < interleavedCount)
        interleavedBuffer.resize (interleavedCount);

    // More note-ons than the synthesiser takes before a render: the next frames of this block
    // are rendered first, so every note-on is taken.
    int framesRendered = 0;

    for (const auto event : midi)
    {
        if (event.numBytes < 3)
            continue;

        // The low nibble, the channel, is masked off, so events on every channel play the same
        // preset.
        const int status = event.data[0] & 0xf0;
        const int key = event.data[1];
        const int velocity = event.data[2];

        if (status == 0x90 && velocity > 0)
        {
            log.noteOn (key, velocity);
            // When the synth takes no more note-ons until its next render, frames are rendered one
            // at a time from the current offset until it does; framesRendered moves the final
            // render's start past them, so no frame is rendered twice.
            if (! soundFont->canStartNote())
                framesRendered += soundFont->renderUntilNotesCanStart (interleavedBuffer.data() + 2 * (size_t) framesRendered,
                                                                       numSamples - framesRendered);
            soundFont->noteOn (key, (float) velocity / 127.0f);
        }
        else if (status == 0x80 || status == 0x90)
        {
            log.noteOff (key);
            soundFont->noteOff (key);
        }
        else if (status == 0xb0 && (key == 123 || key == 120))
        {
            soundFont->releaseAllVoices();
        }
    }

    soundFont->renderInterleaved (interleavedBuffer.data() + 2 * (size_t) framesRendered, numSamples - framesRendered);

    // Every 500th block with a SoundFont, starting with the first, logs the whole block's peak
    // when it is above 0.001.
    if (audioCheckCounter++ % 500 == 0 && numSamples >= 1)
    {
        const float peak = peakOf (interleavedBuffer.data(), interleavedCount);
        if (peak > 0.001f)
            log.outputLevel (peak);
    }

    const int numChannels = buffer.getNumChannels();
    // Only channels 0 and 1 are written; a mono buffer gets the left channel, and further channels
    // are left as they are.
    for (int channel = 0; channel < std::min (2, numChannels); ++channel)
    {
        auto* out = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            out[i] = interleavedBuffer[2 * (size_t) i + (size_t) channel];
    }

    applyReverb (reverb, buffer);
    buffer.applyGain (outputGain);
}

void PianoSynthesizer::allNotesOff()
{
    if (soundFont != nullptr)
        soundFont->releaseAllVoices();
}
} // namespace corvanta
