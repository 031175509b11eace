#pragma once

#include "app/MenuCommands.h"
#include "platform/XErrorLogging.h"
#include "playback/AudioCallback.h"
#include "playback/DrumSynthesizer.h"
#include "playback/PianoSynthesizer.h"
#include "playback/TessaroPlugin.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvanta
{
/** The one document window: owns the audio device, the player, both preview engines and the
    device callback, shows the player's editor (the whole browser) as its content, and is the
    menu bar model.

    Construction prepares the player and the engines for 44100 Hz / 512 samples, loads the
    piano SoundFont, opens the default output device (no inputs, two outputs), registers the
    callback, has the player create the editor and hands it the device manager and the preview
    setters. The callback is registered even when the default device failed to open, so a device
    chosen later still plays.

    Destruction takes the menu bar away, unregisters the callback, destroys the editor (which
    writes its stores while the player still holds the loaded path), then the player, the
    engines and the device manager.

    On Linux the window carries its own menu bar: an application menu "Corvanta" (About, Quit)
    ahead of the program's menus "File", "Settings" and "Help" (MenuBarContents), whose items
    MenuCommands runs. Everything runs on the message thread.
*/
class MainWindow : private XErrorLogging::Installed,
                   public juce::DocumentWindow,
                   public juce::MenuBarModel
{
public:
    /** Makes the player the window owns; the default makes a TessaroPlugin. */
    using PlayerFactory = std::function<std::unique_ptr<TessaroDetector::TessaroPlugin>()>;

    static constexpr juce::uint32 backgroundColour = 0xff1a1a1a;
    static constexpr double startSampleRate = 44100.0;
    static constexpr int startBlockSize = 512;
    static constexpr float startVolume = 1.0f;

    // Unique across every menu (MenuBarContents::ids), so the id alone names the item.
    static constexpr int aboutItemId = 1;
    static constexpr int quitItemId = juce::StandardApplicationCommandIDs::quit;

    static constexpr const char* applicationMenuName = "Corvanta";

    explicit MainWindow (const juce::String& name, PlayerFactory makePlayer = {});
    ~MainWindow() override;

    void resized() override;
    void closeButtonPressed() override;

    /** "Corvanta" (the application menu), then "File", "Settings", "Help". */
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** Shows the message box of a help topic ("Help" for a topic there is none of). */
    void showHelpDialog (const juce::String& topic);

    /** Opens the "Audio/MIDI Settings" dialog on this window's device manager, starting from
        the live preview volume; returns at once. */
    void showAudioSettings();

    /** Replaces what the menu items act on (message boxes, the browser, the audio dialog). */
    void setMenuActions (std::unique_ptr<MenuActions> actions);

    /** Makes the player's createEditor build the browser. Safe to call again. */
    static void installEditorFactory();

    TessaroDetector::TessaroPlugin* getPlayer() const noexcept { return processor.get(); }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    AudioCallback& getAudioCallback() noexcept { return audioCallback; }

private:
    void quitApplication();
    void closeDialogs();

    // Declared in construction order; destroyed in reverse after the destructor's own steps.
    std::unique_ptr<TessaroDetector::TessaroPlugin> processor;
    juce::AudioDeviceManager deviceManager;
    PianoSynthesizer pianoSynth;
    DrumSynthesizer drumSynth;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::Component> contentHolder;
    juce::PopupMenu extraAppleMenu;
    AudioCallback audioCallback;
    std::unique_ptr<MenuActions> menuActions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
} // namespace corvanta
