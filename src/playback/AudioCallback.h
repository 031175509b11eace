#pragma once

#include "playback/DrumSynthesizer.h"
#include "playback/PianoSynthesizer.h"
#include "playback/TessaroPlugin.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <vector>

namespace corvanta
{
/** The preview output's device callback. Once per block it asks the player for the block's
    MIDI events and renders them on the drum engine (drum mode) or the piano, then scales the
    result by the preview volume. When the player's playing flag goes off it releases every
    piano voice and stops every drum voice, whichever engine is selected.

    The owner sets the three pointers (none is owned; any may stay null) and registers the
    callback with its juce::AudioDeviceManager right after initialising it, whether or not the
    default device opened: the manager calls audioDeviceAboutToStart whenever a device opens
    later (one chosen in the audio settings), which prepares everything for that device, so the
    later device plays too.
    @code
    audioCallback.processor = &player;
    audioCallback.pianoSynth = &piano;
    audioCallback.drumSynth = &drums;
    deviceManager.initialise (0, 2, nullptr, true);   // its error text does not matter here
    deviceManager.addAudioCallback (&audioCallback);
    editor.volumeCallback = audioCallback.makeVolumeSetter();
    @endcode
    Unregister it (removeAudioCallback) before the engines or the player are destroyed.
*/
class AudioCallback : public juce::AudioIODeviceCallback
{
public:
    AudioCallback();
    ~AudioCallback() override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    /** Preview volume, clamped to 0..1 (not a number gives 0). Any thread. */
    void setVolume (float newVolume) noexcept;

    /** True: blocks are rendered by the drum engine; false: by the piano. Any thread. */
    void setDrumMode (bool shouldUseDrums) noexcept;

    /** The preview setters the editor and the dialogs hold; they write this callback's fields,
        so they must not outlive it. */
    std::function<void (float)> makeVolumeSetter();
    std::function<void (bool)> makeDrumModeSetter();

    static float clampVolume (float value) noexcept;

    TessaroDetector::TessaroPlugin* processor = nullptr;
    PianoSynthesizer* pianoSynth = nullptr;
    DrumSynthesizer* drumSynth = nullptr;
    std::atomic<float> volume { 1.0f };
    std::atomic<bool> drumMode { false };

private:
    void renderBlock (juce::AudioBuffer<float>& buffer);
    float* const* channelsWithoutGaps (float* const* outputChannelData, int numOutputChannels, int numSamples);
    void reserveScratch (int numChannels, int numSamples);

    bool wasPlaying = false;

    // Reused for every block: clearing keeps its storage, so a block does not allocate.
    juce::MidiBuffer midiBuffer;

    // Stands in for output channels a device passes as null.
    std::vector<float*> channelPointers;
    std::vector<float> scratchChannel;

    JUCE_DECLARE_NON_COPYABLE (AudioCallback)
};
} // namespace corvanta
