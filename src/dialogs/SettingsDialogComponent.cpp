/*
 * Builds the settings window. A left sidebar holds three radio tab buttons, an Audio Settings
 * button present only with a device manager, and a Clear Cache button; beside it is a content area
 * drawn for the current tab. selectTab records the tab, sets the toggle states and reruns layout
 * and paint, and resized shows the five site link buttons only on the Help tab. Clicks go through
 * the callable members showMessageBox and openWebPage, which do nothing when empty. Audio Settings
 * opens a separate modal dialog whose volume changes also update currentVolume for as long as this
 * window exists.
 */
#include "dialogs/SettingsDialogComponent.h"

#include "catalogue/Catalogue.h"
#include "dialogs/ClearCache.h"
#include "dialogs/DialogLaunch.h"
#include "dialogs/InformationBox.h"
#include "dialogs/ProductInfo.h"
#include "platform/DesktopOpener.h"
#include "platform/PngDecoder.h"

#include <BinaryData.h>

#include <juce_audio_utils/juce_audio_utils.h>

namespace corvanta
{
namespace
{
    namespace colours
    {
        // Same value as dialogBackgroundColour, so the content area matches the dialog around it.
        constexpr juce::uint32 background = 0xff2a2a2a;
        constexpr juce::uint32 sidebar = 0xff252525;
        constexpr juce::uint32 button = 0xff2f2f2f;
        constexpr juce::uint32 accent = 0xff0078d4;
        constexpr juce::uint32 clearCache = 0xff8b4444;
        constexpr juce::uint32 grey = 0xff808080;
        constexpr juce::uint32 lightGrey = 0xffd3d3d3;
        constexpr juce::uint32 sliderBackground = 0xff3a3a3a;
    } // namespace colours

    struct Link
    {
        const char* text;
        const char* path;
    };
    // Paired by index with linkButtons(), so the two orders must agree. The empty path opens the
    // site root, because webPage only appends it.
    constexpr Link links[] {
        { "Our Website", "" },
        { "Video Tutorials", "/tutorials" },
        { "Open Manual", "/manual" },
        { "Community Forum", "/forum" },
        { "FAQ", "/faq" },
    };

    void styleButton (juce::TextButton& button, juce::uint32 colour)
    {
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    }

    /** The settings window's own audio panel; the dialog owns it and so its children. */
    class AudioPanel : public juce::Component
    {
    public:
        // Laid out with fixed bounds here and no resized. The selector takes 0..500 across and
        // 65..520 down.
        AudioPanel (juce::AudioDeviceManager& deviceManager, float startVolume, std::function<void (float)> onVolume)
            : selector (deviceManager, 0, 0, 0, 2, false, false, true, false)
        {
            setSize (SettingsDialogComponent::audioPanelWidth, SettingsDialogComponent::audioPanelHeight);

            label.setText ("Piano Instrument Volume:", juce::dontSendNotification);
            label.setFont (juce::Font (14.0f, juce::Font::bold));
            label.setColour (juce::Label::textColourId, juce::Colours::white);
            label.setBounds (10, 10, 200, 20);
            addAndMakeVisible (label);

            slider.setSliderStyle (juce::Slider::LinearHorizontal);
            slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 25);
            slider.setRange (0.0, 1.0, 0.01);
            // No notification: opening the dialog must not write this window's volume over
            // the live one, which the menu's audio dialog may have changed since.
            slider.setValue (startVolume, juce::dontSendNotification);
            slider.setColour (juce::Slider::backgroundColourId, juce::Colour (colours::sliderBackground));
            slider.setColour (juce::Slider::trackColourId, juce::Colour (colours::accent));
            slider.setColour (juce::Slider::thumbColourId, juce::Colours::white);
            // Without a callback no handler is installed, so moving the slider changes nothing
            // outside the panel.
            if (onVolume)
                slider.onValueChange = [this, onVolume]
                { onVolume ((float) slider.getValue()); };
            slider.setBounds (10, 30, 480, 25);
            addAndMakeVisible (slider);

            selector.setBounds (0, 65, 500, 455);
            addAndMakeVisible (selector);
        }

        juce::Label label;
        juce::Slider slider;
        juce::AudioDeviceSelectorComponent selector;
    };
} // namespace

// The namespace qualification inside openWebPage's lambda is needed because an unqualified name
// would find the member being initialised.
SettingsDialogComponent::SettingsDialogComponent (juce::AudioDeviceManager* manager, std::function<void (float)> callback, float volume)
    : deviceManager (manager)
    , volumeCallback (std::move (callback))
    , currentVolume (volume)
    , showMessageBox (showInformationBox)
    , openWebPage ([] (const juce::String& address)
                   { corvanta::openWebPage (address); })
    , dataFolder (Catalogue::getStoreFolder())
{
    // Its resized call finds audioSettingsButton and clearCacheButton still null.
    setSize (defaultWidth, defaultHeight);

    logoImage = decodeLogo (BinaryData::logomidi_png, (size_t) BinaryData::logomidi_pngSize);

    // The button at index i selects (Tab) i, so these texts must follow the Tab values in order.
    const char* tabTexts[] { "Credits", "Help", "Legal" };
    for (size_t i = 0; i < tabButtons.size(); ++i)
    {
        auto& button = tabButtons[i];
        addAndMakeVisible (button);
        button.setButtonText (tabTexts[i]);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (colours::button));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (colours::accent));
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        // Radio group 1 untoggles the other tabs when one is clicked; selectTab still sets all
        // three.
        button.setClickingTogglesState (true);
        button.setRadioGroupId (1);
        button.onClick = [this, i]
        { selectTab ((Tab) i); };
    }

    if (deviceManager != nullptr)
    {
        audioSettingsButton = std::make_unique<juce::TextButton> ("Audio Settings");
        styleButton (*audioSettingsButton, colours::button);
        audioSettingsButton->onClick = [this]
        { showAudioSettings(); };
        addAndMakeVisible (*audioSettingsButton);
    }

    clearCacheButton = std::make_unique<juce::TextButton> ("Clear Cache");
    styleButton (*clearCacheButton, colours::clearCache);
    clearCacheButton->onClick = [this]
    { clearCacheClicked(); };
    addAndMakeVisible (*clearCacheButton);

    const auto buttons = linkButtons();
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& button = *buttons[i];
        addAndMakeVisible (button);
        button.setButtonText (links[i].text);
        styleButton (button, colours::accent);
        // Each button keeps its own copy of its path.
        button.onClick = [this, path = juce::String (links[i].path)]
        {
            if (openWebPage)
                openWebPage (ProductInfo::webPage (path));
        };
    }

    // Set without notification, so no onClick runs and selectTab is not called during
    // construction.
    currentTab = Tab::Credits;
    for (size_t i = 0; i < tabButtons.size(); ++i)
        tabButtons[i].setToggleState ((Tab) i == currentTab, juce::dontSendNotification);

    // The earlier size change laid out before these buttons existed, so layout and paint run again
    // now.
    resized();
    repaint();
}

SettingsDialogComponent::~SettingsDialogComponent() = default;

std::array<juce::TextButton*, 5> SettingsDialogComponent::linkButtons()
{
    return { &websiteButton, &tutorialsButton, &manualButton, &forumButton, &faqButton };
}

juce::Image SettingsDialogComponent::decodeLogo (const void* data, size_t size)
{
    return decodePng (data, size);
}

juce::String SettingsDialogComponent::legalNotice()
{
    return "VST is a trademark of Steinberg Media Technologies GmbH, registered in Europe and other countries.\n\n"
           "Audio Units is a trademark of Apple Inc.\n\n"
           "MIDI is a trademark of the MIDI Manufacturers Association.\n\n"
           "All other trademarks are the property of their respective owners.";
}

void SettingsDialogComponent::selectTab (Tab tab)
{
    currentTab = tab;
    for (size_t i = 0; i < tabButtons.size(); ++i)
        tabButtons[i].setToggleState ((Tab) i == tab, juce::dontSendNotification);
    resized();
    repaint();
}

void SettingsDialogComponent::resized()
{
    // Each sidebar row is 40 pixels, and the button inside it is inset 5 across and 2 down, so it
    // is 36 pixels tall.
    const auto cutButton = [] (juce::Rectangle<int>& from)
    { return from.removeFromTop (40).reduced (5, 2); };

    auto sidebar = getLocalBounds().removeFromLeft (sidebarWidth);
    sidebar.removeFromTop (10);
    for (auto& button : tabButtons)
        button.setBounds (cutButton (sidebar));

    if (audioSettingsButton != nullptr)
    {
        // This 20-pixel gap comes only with the button, so without a device manager Clear Cache
        // sits 10 pixels below the tabs.
        sidebar.removeFromTop (20);
        audioSettingsButton->setBounds (cutButton (sidebar));
    }

    sidebar.removeFromTop (10);
    if (clearCacheButton != nullptr) // not yet while the constructor sets the size
        clearCacheButton->setBounds (cutButton (sidebar));

    const bool showLinks = currentTab == Tab::Help;
    // Centres the 200-pixel column in the width beyond 280: at width 600, x is 140 + 160 = 300. y
    // is 40 plus at most 60, so it is 100 for any height of 140 or more.
    const int x = 140 + std::max (getWidth() - 280, 0) / 2;
    int y = 40 + std::min (std::max (getHeight() - 80, 0), 60);
    for (auto* button : linkButtons())
    {
        button->setVisible (showLinks);
        if (showLinks)
            button->setBounds (x, y, 200, 40);
        // y also advances for hidden buttons. Rows are 55 apart, so the 40-pixel buttons leave
        // 15-pixel gaps.
        y += 55;
    }
}

void SettingsDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (colours::background));
    g.setColour (juce::Colour (colours::sidebar));
    g.fillRect (0, 0, sidebarWidth, getHeight());

    // Every tab draws right of the sidebar, inset 20.
    const auto content = getLocalBounds().withTrimmedLeft (sidebarWidth).reduced (20);

    switch (currentTab)
    {
        case Tab::Credits:
            paintCredits (g, content);
            break;
        case Tab::Help:
            break; // the link buttons paint themselves
        case Tab::Legal:
            g.setFont (juce::Font (13.0f));
            g.setColour (juce::Colour (colours::lightGrey));
            // Wrapped into at most 10 lines.
            g.drawFittedText (legalNotice(), content, juce::Justification::topLeft, 10);
            break;
    }
}

void SettingsDialogComponent::paintCredits (juce::Graphics& g, juce::Rectangle<int> area)
{
    // The band is 100 pixels whether or not a logo decoded, so the text below stays in place.
    const auto logoBand = area.removeFromTop (100);
    if (logoImage.isValid())
    {
        // Fits the logo into 80 by 80 and keeps its aspect ratio. For example, 160x120 gives scale
        // 0.5 and 80x60, centred across and 10 pixels below the band's top.
        const auto scale = std::min (80.0f / (float) logoImage.getWidth(), 80.0f / (float) logoImage.getHeight());
        const auto width = (int) ((float) logoImage.getWidth() * scale);
        const auto height = (int) ((float) logoImage.getHeight() * scale);
        const auto left = logoBand.getX() + logoBand.getWidth() / 2 - width / 2;
        g.drawImage (logoImage, left, logoBand.getY() + 10, width, height, 0, 0, logoImage.getWidth(), logoImage.getHeight());
    }

    area.removeFromTop (10);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (24.0f, juce::Font::bold));
    g.drawText (ProductInfo::name, area.removeFromTop (30), juce::Justification::centred, true);

    area.removeFromTop (20);
    g.setFont (juce::Font (13.0f));
    const std::pair<const char*, juce::String> rows[] {
        { "Version", ProductInfo::displayVersion },
        { "Build Date", ProductInfo::buildDate() },
    };
    // Each row is 22 pixels: the label right-aligned in 180 pixels, a 10-pixel gap, then the value
    // left-aligned.
    for (const auto& [label, value] : rows)
    {
        auto row = area.removeFromTop (22);
        g.setColour (juce::Colour (colours::grey));
        g.drawText (juce::String (label) + ":", row.removeFromLeft (180), juce::Justification::centredRight, true);
        row.removeFromLeft (10);
        g.setColour (juce::Colours::white);
        g.drawText (value, row, juce::Justification::centredLeft, true);
    }
}

void SettingsDialogComponent::clearCacheClicked()
{
    // clearCache reports no result, so the message follows every click, whatever was deleted.
    clearCache (dataFolder);
    if (showMessageBox)
        showMessageBox ("Cache Cleared", "Cache has been cleared successfully.\nRestart the app to rescan your libraries.");
}

void SettingsDialogComponent::showAudioSettings()
{
    if (deviceManager == nullptr)
        return;

    // Left empty without a volume callback, so the AudioPanel installs no slider handler.
    std::function<void (float)> onVolume;
    if (volumeCallback)
    {
        // Runs for as long as the dialog lives, which may be longer than this window.
        onVolume = [owner = juce::Component::SafePointer<SettingsDialogComponent> (this), setVolume = volumeCallback] (float v)
        {
            // owner becomes null once this window is deleted, and then only the copied callback
            // runs. While the window lives, currentVolume follows the slider, so the next opening
            // starts at the last value.
            if (owner != nullptr)
                owner->currentVolume = v;
            setVolume (v);
        };
    }

    // Sized by the panel's own setSize, with the native title bar; the returned dialog is not
    // kept.
    launchDialog (audioDialogTitle, std::make_unique<AudioPanel> (*deviceManager, currentVolume, std::move (onVolume)), true);
}

juce::DialogWindow* SettingsDialogComponent::launch (juce::AudioDeviceManager* manager, std::function<void (float)> callback, float volume)
{
    // A JUCE-drawn title bar with an explicit size, so launchDialog fixes the window at
    // defaultWidth by defaultHeight.
    return launchDialog (dialogTitle, std::make_unique<SettingsDialogComponent> (manager, std::move (callback), volume), false, juce::Point<int> (defaultWidth, defaultHeight));
}
} // namespace corvanta
