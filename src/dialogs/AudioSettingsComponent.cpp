/*
 * Builds the audio settings panel: a labelled volume slider that forwards its value to the
 * callback, and JUCE's device selector on the given manager, both placed by resized below the
 * title that paint draws. The panel installs its own look-and-feel, which its children pick up,
 * and removes it in the destructor. launch hands a new panel to launchDialog.
 */
#include "dialogs/AudioSettingsComponent.h"

#include "dialogs/DialogLaunch.h"

namespace corvanta
{
namespace
{
    // The look-and-feel and the slider itself take the same four colours.
    template <typename Target>
    void setSliderColours (Target& target)
    {
        target.setColour (juce::Slider::backgroundColourId, juce::Colour (AudioSettingsComponent::panelColour));
        target.setColour (juce::Slider::trackColourId, juce::Colour (AudioSettingsComponent::accentColour));
        target.setColour (juce::Slider::thumbColourId, juce::Colour (AudioSettingsComponent::thumbColour));
        target.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (AudioSettingsComponent::accentColour));
    }
} // namespace

// Colours set on the look-and-feel reach every child slider that has none of its own, including
// those inside the device selector.
AudioSettingsComponent::CustomLookAndFeel::CustomLookAndFeel() { setSliderColours (*this); }

AudioSettingsComponent::AudioSettingsComponent (juce::AudioDeviceManager& manager, std::function<void (float)> callback, float startVolume)
    : deviceManager (manager)
    , volumeCallback (std::move (callback))
{
    // This runs resized while deviceSelector is still null, hence the null check there.
    setSize (defaultWidth, defaultHeight);
    setLookAndFeel (&customLookAndFeel);

    volumeLabel.setText ("Piano Instrument Volume", juce::dontSendNotification);
    volumeLabel.setFont (juce::Font (16.0f, juce::Font::bold));
    volumeLabel.setColour (juce::Label::textColourId, juce::Colour (textColour));
    addAndMakeVisible (volumeLabel);

    volumeSlider.setSliderStyle (juce::Slider::LinearBar);
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 28);
    volumeSlider.setRange (0.0, 1.0, 0.01);
    // Asynchronous: the handler below runs once with this value after the constructor.
    volumeSlider.setValue (startVolume);
    setSliderColours (volumeSlider);
    volumeSlider.onValueChange = [this]
    {
        if (volumeCallback)
            volumeCallback ((float) volumeSlider.getValue());
    };
    addAndMakeVisible (volumeSlider);

    // No input channels, up to two output channels shown as stereo pairs, no MIDI choices, and the
    // advanced options shown rather than hidden behind a button.
    deviceSelector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 0, 0, 2, false, false, true, false);
    addAndMakeVisible (*deviceSelector);

    // The first layout ran before the selector existed.
    resized();
}

AudioSettingsComponent::~AudioSettingsComponent()
{
    // The look is destroyed before the children that use it.
    setLookAndFeel (nullptr);
}

void AudioSettingsComponent::paint (juce::Graphics& g)
{
    const auto panel = getLocalBounds().reduced (8).toFloat();

    g.setColour (juce::Colour (panelColour));
    g.fillRoundedRectangle (panel, 18.0f);
    g.setColour (juce::Colour (accentColour));
    g.drawRoundedRectangle (panel, 18.0f, 2.0f);

    g.setColour (juce::Colour (textColour));
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText ("Audio Settings", getLocalBounds().reduced (8).removeFromTop (32), juce::Justification::centredLeft, false);
}

void AudioSettingsComponent::resized()
{
    // At the default 520x540 size, the title band takes y 18..54, the label 54..82 and the slider
    // 88..108. The selector starts at y 140 and is 484 wide and 374 high.
    auto area = getLocalBounds().reduced (18);
    area.removeFromTop (36);

    auto row = area.removeFromTop (60);
    volumeLabel.setBounds (row.removeFromTop (28));
    volumeSlider.setBounds (row.reduced (0, 6));

    area.removeFromTop (18);
    if (deviceSelector != nullptr)
        deviceSelector->setBounds (area.reduced (0, 8));
}

juce::DialogWindow* AudioSettingsComponent::launch (juce::AudioDeviceManager& manager, std::function<void (float)> callback, float startVolume)
{
    // Ownership passes to launchDialog, which deletes the panel along with the dialog, or at once
    // when there is no screen.
    auto panel = std::make_unique<AudioSettingsComponent> (manager, std::move (callback), startVolume);
    return launchDialog (dialogTitle, std::move (panel), true);
}
} // namespace corvanta
