#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace corvanta
{
/** The settings window behind the browser's "⚙" button, a dialog titled "About": a sidebar of
    page buttons (Credits, Help, Legal), "Audio Settings" (only with a device manager) and
    "Clear Cache", and the page itself. The Help page's five buttons open pages of the web site.

    It saves nothing. Its own "Audio/MIDI Settings" dialog sets the preview volume through a
    copy of the volume setter, so the slider stays safe after this window has gone.
    Message thread only.
*/
class SettingsDialogComponent : public juce::Component
{
public:
    enum class Tab
    {
        Credits,
        Help,
        Legal
    };

    static constexpr int defaultWidth = 750;
    static constexpr int defaultHeight = 500;
    static constexpr int sidebarWidth = 200;
    static constexpr int audioPanelWidth = 500;
    static constexpr int audioPanelHeight = 520;
    static constexpr const char* dialogTitle = "About";
    static constexpr const char* audioDialogTitle = "Audio/MIDI Settings";

    SettingsDialogComponent (juce::AudioDeviceManager* deviceManager, std::function<void (float)> volumeCallback, float currentVolume);
    ~SettingsDialogComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The Credits page inside area: the logo band, the product name, the version rows. */
    void paintCredits (juce::Graphics& g, juce::Rectangle<int> area);

    /** Opens this window's "Audio/MIDI Settings" dialog (500 by 520); nothing without a device
        manager. */
    void showAudioSettings();

    /** Builds the window and opens it, 750 by 500 with the framework's own title bar, centred;
        returns the dialog, or nullptr when there is no screen. */
    static juce::DialogWindow* launch (juce::AudioDeviceManager* deviceManager, std::function<void (float)> volumeCallback, float currentVolume);

    /** The logo image in PNG bytes; invalid when they do not decode. */
    static juce::Image decodeLogo (const void* data, size_t size);

    /** The notice of the Legal page. */
    static juce::String legalNotice();

    juce::AudioDeviceManager* deviceManager;
    std::function<void (float)> volumeCallback;
    float currentVolume;
    Tab currentTab = Tab::Credits;
    std::array<juce::TextButton, 3> tabButtons;
    std::unique_ptr<juce::TextButton> audioSettingsButton;
    std::unique_ptr<juce::TextButton> clearCacheButton;
    juce::Image logoImage;
    juce::TextButton websiteButton, tutorialsButton, manualButton, forumButton, faqButton;

    /** Where the window's message box and web pages go; tests record them instead. */
    std::function<void (const juce::String& title, const juce::String& message)> showMessageBox;
    std::function<void (const juce::String& address)> openWebPage;

    /** The application data folder Clear Cache works in. */
    juce::File dataFolder;

private:
    void selectTab (Tab tab);
    void clearCacheClicked();
    std::array<juce::TextButton*, 5> linkButtons();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsDialogComponent)
};
} // namespace corvanta
