#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvanta
{
/** The panel of the "Audio/MIDI Settings" dialog of the Settings menu: the preview volume
    slider and the framework's device selector on the window's device manager (outputs only,
    no MIDI). Changes take effect at once and are not stored.

    The start volume is set with the slider's asynchronous notification, so the volume
    callback runs once soon after the panel is built with that value (snapped to the 0.01
    step), unless it is 0. Message thread only.
*/
class AudioSettingsComponent : public juce::Component
{
public:
    /** The V4 look with the panel's slider colours. */
    class CustomLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        CustomLookAndFeel();
    };

    static constexpr int defaultWidth = 520;
    static constexpr int defaultHeight = 540;
    static constexpr const char* dialogTitle = "Audio/MIDI Settings";

    static constexpr juce::uint32 panelColour = 0xff232a2e;
    static constexpr juce::uint32 accentColour = 0xff4a9eff;
    static constexpr juce::uint32 thumbColour = 0xff2ecc71;
    static constexpr juce::uint32 textColour = 0xffe0e0e0;

    AudioSettingsComponent (juce::AudioDeviceManager& deviceManager, std::function<void (float)> volumeCallback, float startVolume);
    ~AudioSettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Builds the panel and opens it in its dialog (native title bar); returns the dialog,
        or nullptr when there is no screen. */
    static juce::DialogWindow* launch (juce::AudioDeviceManager& deviceManager, std::function<void (float)> volumeCallback, float startVolume);

    juce::AudioDeviceManager& deviceManager;
    std::function<void (float)> volumeCallback;
    juce::Label volumeLabel;
    juce::Slider volumeSlider;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> deviceSelector;
    CustomLookAndFeel customLookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsComponent)
};
} // namespace corvanta
