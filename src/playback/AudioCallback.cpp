/*
 * Turns each device block into preview audio. The player fills a reused MIDI buffer, the selected
 * engine renders that MIDI into the output channels, and the volume scales the result. Null output
 * channels are replaced by pointers to one shared scratch channel, so the engines always get a
 * complete AudioBuffer. audioDeviceAboutToStart prepares the engines and sizes that scratch before
 * blocks arrive, and the two setters write only atomics.
 */
#include "playback/AudioCallback.h"

#include <algorithm>
#include <cmath>

namespace corvanta
{
namespace
{
    // A three-byte message takes its position, its size and its bytes.
    constexpr int midiBufferReserveBytes = TessaroDetector::TessaroPlugin::maxMessagesPerBlock
                                           * (int) (sizeof (juce::int32) + sizeof (juce::uint16) + 3);
} // namespace

AudioCallback::AudioCallback()
{
    // Reserving nine bytes for each of the most messages a block can hold keeps the buffer from
    // growing on the audio thread.
    midiBuffer.ensureSize (midiBufferReserveBytes);
    // Stereo blocks of up to 512 samples need no allocation, even before any device has started.
    reserveScratch (2, 512);
}

AudioCallback::~AudioCallback() = default;

float AudioCallback::clampVolume (float value) noexcept
{
    // Checked first because jlimit returns a NaN unchanged, since every comparison with it is
    // false; 1.5 gives 1 and -0.2 gives 0.
    if (std::isnan (value))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, value);
}

void AudioCallback::setVolume (float newVolume) noexcept
{
    volume.store (clampVolume (newVolume), std::memory_order_relaxed);
}

void AudioCallback::setDrumMode (bool shouldUseDrums) noexcept
{
    drumMode.store (shouldUseDrums, std::memory_order_relaxed);
}

std::function<void (float)> AudioCallback::makeVolumeSetter()
{
    return [this] (float v)
    { setVolume (v); };
}

std::function<void (bool)> AudioCallback::makeDrumModeSetter()
{
    return [this] (bool b)
    { setDrumMode (b); };
}

void AudioCallback::reserveScratch (int numChannels, int numSamples)
{
    if ((int) channelPointers.size() < numChannels)
        channelPointers.resize ((size_t) numChannels);
    if ((int) scratchChannel.size() < numSamples)
        scratchChannel.resize ((size_t) numSamples);
}

float* const* AudioCallback::channelsWithoutGaps (float* const* outputChannelData, int numOutputChannels, int numSamples)
{
    if (numOutputChannels == 0)
        return channelPointers.data();

    if (std::all_of (outputChannelData, outputChannelData + numOutputChannels, [] (float* c)
                     { return c != nullptr; }))
        return outputChannelData;

    // Only when a device passes gaps, and then at most once per larger block.
    reserveScratch (numOutputChannels, numSamples);
    // Every null channel points at the same scratch channel, so whatever the engines write there
    // is overwritten and never heard.
    for (int i = 0; i < numOutputChannels; ++i)
        channelPointers[(size_t) i] = outputChannelData[i] != nullptr ? outputChannelData[i] : scratchChannel.data();
    return channelPointers.data();
}

void AudioCallback::audioDeviceIOCallbackWithContext (const float* const*,
                                                      int,
                                                      float* const* outputChannelData,
                                                      int numOutputChannels,
                                                      int numSamples,
                                                      const juce::AudioIODeviceCallbackContext&)
{
    // A null channel array with a nonzero count is treated as no output; the inputs are never
    // read.
    if (outputChannelData == nullptr)
        numOutputChannels = 0;
    numOutputChannels = std::max (0, numOutputChannels);
    numSamples = std::max (0, numSamples);

    juce::AudioBuffer<float> buffer (channelsWithoutGaps (outputChannelData, numOutputChannels, numSamples),
                                     numOutputChannels,
                                     numSamples);
    renderBlock (buffer);
}

void AudioCallback::renderBlock (juce::AudioBuffer<float>& buffer)
{
    midiBuffer.clear();

    const bool playing = processor != nullptr && processor->isPlaying.load();

    // Both engines are cut when the flag falls, not only the selected one, so a voice started
    // before a mode switch stops too.
    if (wasPlaying && ! playing)
    {
        if (pianoSynth != nullptr)
            pianoSynth->allNotesOff();
        if (drumSynth != nullptr)
            drumSynth->allNotesOff();
    }
    wasPlaying = playing;

    if (processor != nullptr)
        processor->processBlock (buffer, midiBuffer);

    // Anything the player wrote into the audio is discarded, so it contributes only MIDI and the
    // engine renders over silence.
    buffer.clear();

    if (drumMode.load (std::memory_order_relaxed) && drumSynth != nullptr)
        drumSynth->processBlock (buffer, midiBuffer);
    else if (pianoSynth != nullptr)
        pianoSynth->processBlock (buffer, midiBuffer);

    buffer.applyGain (volume.load (std::memory_order_relaxed));
}

void AudioCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    const double sampleRate = device->getCurrentSampleRate();
    const int blockSize = device->getCurrentBufferSizeSamples();

    if (pianoSynth != nullptr)
        pianoSynth->prepareToPlay (sampleRate, blockSize);
    if (drumSynth != nullptr)
        drumSynth->prepareToPlay (sampleRate);
    if (processor != nullptr)
        processor->prepareToPlay (sampleRate, blockSize);

    // getHighestBit gives -1 when no channel is active, so zero channels; channels 0 and 1 active
    // give a highest bit of 1 and two pointers.
    reserveScratch (device->getActiveOutputChannels().getHighestBit() + 1, blockSize);
}

void AudioCallback::audioDeviceStopped()
{
    // Only the player releases resources; the engines keep their voices and reverb until the next
    // prepare.
    if (processor != nullptr)
        processor->releaseResources();
}
} // namespace corvanta
