/*
 * Builds MainWindow and CorvantaStandaloneApp in a fresh temporary home whose library lists one
 * folder holding a single drum loop. The tests check the window's frame and layout, and that the
 * browser is wired to the player, device manager and audio callback. They also cover preview
 * volume and drum mode, a device chosen after start, the order of store writes at destruction, the
 * app's quit routes, the menu bar, and dialogs closing with the window. Waiting is done by pumping
 * the message loop. A probed player records which stores were complete when it was destroyed.
 */
#include "app/MainWindow.h"
#include "app/CorvantaStandaloneApp.h"
#include "app/MenuBarContents.h"
#include "editor/CorvantaEditor.h"

#include "dialogs/AudioSettingsComponent.h"
#include "dialogs/ScreenForDialogs.h"
#include "dialogs/SettingsDialogComponent.h"
#include "fixtures/MidiFixture.h"
#include "fixtures/StoreWriteWatch.h"
#include "fixtures/TempHome.h"
#include "playback/FakeAudioDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvanta::test
{
namespace
{
    /** A fresh home whose "libraries.json" names one folder holding a drum loop, so the
        browser walks, analyses and can preview it. */
    struct Home
    {
        // Writes four kick notes on channel 10, one per beat at 480 ticks apart, each 240 ticks
        // long. It then writes a libraries.json that lists the folder as enabled.
        Home()
        {
            libraryFolder.createDirectory();
            MidiFixture midi;
            for (int beat = 0; beat < 4; ++beat)
                midi.track (0).note (10, 36, 110, beat * 480, 240);
            midi.writeTo (drumFile);

            home.storeFolder().createDirectory();
            // JSON::toString quotes and escapes the path, so it can be spliced into the text as a
            // JSON string.
            const auto path = juce::JSON::toString (libraryFolder.getFullPathName());
            home.storeFolder().getChildFile ("libraries.json").replaceWithText ("{ \"libraries\": [ { \"name\": \"Loops\", \"path\": " + path + ", \"enabled\": true } ] }");
        }

        juce::File store (const char* name) const { return home.storeFolder().getChildFile (name); }

        // home must be declared before libraryFolder and drumFile, because both are initialised
        // from it.
        TempHome home;
        juce::File libraryFolder { home.folder().getChildFile ("Loops") };
        juce::File drumFile { libraryFolder.getChildFile ("Drum_Loop_Kick.mid") };
    };

    CorvantaEditor& browserOf (MainWindow& window)
    {
        auto* browser = dynamic_cast<CorvantaEditor*> (window.getEditor());
        // Throws instead of asserting, because gtest's ASSERT cannot be used in a function that
        // returns a reference.
        if (browser == nullptr)
            throw std::runtime_error ("the window's editor is not the browser");
        return *browser;
    }

    /** Runs the message loop until the browser has catalogued and analysed the drum loop. */
    bool waitForAnalysis (CorvantaEditor& browser)
    {
        // About 1500 pumps of 20 ms each, up to 30 s in all.
        for (int waited = 0; waited < 30000; waited += 20) // generous: sanitizer builds run slowly
        {
            pump (20);
            const auto& files = browser.catalogue.filteredFiles;
            // Done only when the catalogue shows exactly one file and that file is marked
            // analysed.
            if (files.size() == 1 && files.front().analyzed)
                return true;
        }
        return false;
    }

    /** A player that, as it goes, notes which stores had been completed by then. */
    struct PlayerProbe
    {
        // Set only after the earlier background writes have finished, so it sees only the writes
        // made during destruction. While it is null, the destructor records no store names.
        std::unique_ptr<StoreWriteWatch> watch;
        juce::StringArray storesWrittenBeforePlayerWent;
        juce::String loadedPathAtDestruction;
        bool destroyed = false;
    };

    class ProbedPlayer : public TessaroDetector::TessaroPlugin
    {
    public:
        explicit ProbedPlayer (PlayerProbe& p)
            : probe (p) {}

        ~ProbedPlayer() override
        {
            if (probe.watch != nullptr)
                probe.storesWrittenBeforePlayerWent = probe.watch->takeCompletedNames();
            // Records the path the player still held when it was destroyed.
            probe.loadedPathAtDestruction = loadedFilePath;
            probe.destroyed = true;
        }

    private:
        PlayerProbe& probe;
    };

    /** The application object with its quit request counted instead of stopping the loop. */
    class CountingApp : public CorvantaStandaloneApp
    {
    public:
        // Counts quit requests instead of quitting, so the test's message loop keeps running.
        void systemRequestedQuit() override { ++quitRequests; }
        bool canShowWindows() const override { return true; }
        int quitRequests = 0;
    };
} // namespace

TEST (MainWindow, ShowsTheBrowserAsItsContentAndGivesItTheWholeContentArea)
{
    Home home;
    MainWindow window ("Corvanta");

    EXPECT_EQ (window.getName(), "Corvanta");
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    // Masks to the three buttons, so other style flags may also be present.
    const int buttons = juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowHasMaximiseButton | juce::ComponentPeer::windowHasCloseButton;
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & buttons, buttons);
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xff1a1a1a));
    EXPECT_TRUE (window.isResizable());
    EXPECT_TRUE (window.isVisible());
    EXPECT_NE (window.getMenuBarComponent(), nullptr);

    auto& browser = browserOf (window);
    auto* content = window.getContentComponent();
    ASSERT_NE (content, nullptr);
    ASSERT_EQ (content->getNumChildComponents(), 1);
    EXPECT_EQ (content->getChildComponent (0), &browser);
    EXPECT_TRUE (browser.isVisible());
    // The content area starts at 1200 by 750, and the browser fills it from the origin.
    EXPECT_EQ (content->getWidth(), 1200);
    EXPECT_EQ (content->getHeight(), 750);
    EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (0, 0, 1200, 750));
    EXPECT_EQ (window.getWidth(), 1200) << "the window fits its content";

    EXPECT_EQ (browser.pluginProcessor, window.getPlayer());
    EXPECT_EQ (browser.deviceManager, &window.getDeviceManager());
    EXPECT_EQ (browser.currentVolume, 1.0f);

    struct Resize
    {
        int width, height;
    };
    // Includes a 1 by 1 window and odd sizes. Only the width must match exactly, but the browser
    // must always fill the content's local bounds.
    for (auto size : { Resize { 800, 500 }, Resize { 1600, 1000 }, Resize { 1, 1 }, Resize { 1203, 777 } })
    {
        window.setSize (size.width, size.height);
        EXPECT_EQ (content->getWidth(), size.width);
        EXPECT_GE (content->getHeight(), 0);
        EXPECT_EQ (browser.getBounds(), content->getLocalBounds()) << size.width << " by " << size.height;
    }
}

TEST (MainWindow, PreviewSettersReachTheAudioCallback)
{
    Home home;
    MainWindow window ("Corvanta");
    auto& browser = browserOf (window);
    auto& callback = window.getAudioCallback();

    EXPECT_EQ (callback.processor, window.getPlayer());
    EXPECT_NE (callback.pianoSynth, nullptr);
    EXPECT_NE (callback.drumSynth, nullptr);
    EXPECT_EQ (callback.volume.load(), 1.0f);
    EXPECT_FALSE (callback.drumMode.load());

    ASSERT_TRUE (browser.volumeCallback);
    ASSERT_TRUE (browser.drumModeCallback);

    struct Case
    {
        float given, stored;
    };
    // Volumes are clamped to 0..1: -0.5 is stored as 0 and 1.5 as 1, while values in range pass
    // unchanged.
    for (auto c : { Case { -0.5f, 0.0f }, Case { 1.5f, 1.0f }, Case { 0.3f, 0.3f }, Case { 0.0f, 0.0f }, Case { 1.0f, 1.0f } })
    {
        browser.volumeCallback (c.given);
        EXPECT_EQ (callback.volume.load(), c.stored) << c.given;
    }

    browser.drumModeCallback (true);
    EXPECT_TRUE (callback.drumMode.load());
    browser.drumModeCallback (false);
    EXPECT_FALSE (callback.drumMode.load());
}

TEST (MainWindow, ADeviceChosenAfterStartPlaysThePreview)
{
    Home home;
    MainWindow window ("Corvanta");
    auto& browser = browserOf (window);
    ASSERT_TRUE (waitForAnalysis (browser));

    // Whatever the default device did at start, the user now picks another one.
    auto& deviceManager = window.getDeviceManager();
    // A fake device at 48000 Hz with 256-sample blocks. Passing true to setCurrentAudioDeviceType
    // treats it as chosen by the user.
    deviceManager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (48000.0, 256));
    deviceManager.setCurrentAudioDeviceType ("Fake", true);
    auto* device = dynamic_cast<FakeAudioDevice*> (deviceManager.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);

    // The device start must have passed the new sample rate and block size on to the player.
    EXPECT_EQ (window.getPlayer()->currentSampleRate.load(), 48000.0) << "the device start reached the callback";
    EXPECT_EQ (window.getPlayer()->currentBlockSize.load(), 256);

    browser.selectAndPreview (0);
    EXPECT_TRUE (window.getAudioCallback().drumMode.load()) << "a drum loop plays on the drum engine";
    // Playback is reset and started by hand; the value device->pump (8) returns must exceed 0.05.
    window.getPlayer()->resetPlayback();
    window.getPlayer()->isPlaying = true;
    EXPECT_GT (device->pump (8), 0.05f);
    window.getPlayer()->isPlaying = false;
}

TEST (MainWindow, DestructionWritesTheStoresOnceInOrderWhileThePlayerLives)
{
    Home home;
    PlayerProbe probe;
    auto window = std::make_unique<MainWindow> ("Corvanta", [&probe]
                                                { return std::make_unique<ProbedPlayer> (probe); });
    auto& browser = browserOf (*window);
    ASSERT_TRUE (waitForAnalysis (browser));
    browser.selectAndPreview (0);
    // Selecting the file loads it into the player, which the destructor check below relies on.
    ASSERT_EQ (window->getPlayer()->loadedFilePath, home.drumFile.getFullPathName());
    // The save the finished analysis started in the background is not the destructor's.
    browser.catalogue.waitForStoreWrites();

    // Starts watching only after the background saves, so only the destructor's writes are seen.
    probe.watch = std::make_unique<StoreWriteWatch> (home.home.storeFolder());
    ASSERT_TRUE (probe.watch->isWatching());
    // Destroying the window must save every store before the player goes.
    window = nullptr;

    ASSERT_TRUE (probe.destroyed);
    // The exact order, with each store exactly once.
    EXPECT_EQ (probe.storesWrittenBeforePlayerWent, (juce::StringArray { "uistate.json", "filecache.json", "libraries.json" }))
        << "the editor went, writing each store once, before the player";
    EXPECT_EQ (probe.loadedPathAtDestruction, home.drumFile.getFullPathName());

    const auto settings = juce::JSON::parse (home.store ("libraries.json"));
    // The selection was saved from the player's loaded path, which was still set at that point.
    EXPECT_EQ (settings["selectedFilePath"].toString(), home.drumFile.getFullPathName())
        << "the player still held the loaded path when the editor saved";
    EXPECT_TRUE (home.store ("filecache.json").loadFileAsString().contains ("Drum_Loop_Kick.mid"));
}

TEST (CorvantaStandaloneApp, OpensOneWindowAndEveryQuitRouteAsksToQuit)
{
    Home home;
    CountingApp app;

    EXPECT_EQ (app.getApplicationName(), "Corvanta");
    EXPECT_EQ (app.getApplicationVersion(), "1.0.0");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());

    StoreWriteWatch watch (home.home.storeFolder());
    const int windowsBefore = juce::TopLevelWindow::getNumTopLevelWindows();
    // The argument is not used.
    app.initialise ("--ignored");
    ASSERT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore + 1);
    auto* window = dynamic_cast<MainWindow*> (juce::TopLevelWindow::getTopLevelWindow (windowsBefore));
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Corvanta");
    // Only libraries.json is completed while initialise runs.
    EXPECT_EQ (watch.takeCompletedNames(), (juce::StringArray { "libraries.json" }))
        << "the first walk is named unfinished on disk as it starts";

    window->closeButtonPressed();
    EXPECT_EQ (app.quitRequests, 1);
    // The Quit menu item and the close button both lead to the same quit request.
    window->menuItemSelected (MainWindow::quitItemId, 0);
    EXPECT_EQ (app.quitRequests, 2);
    window->menuItemSelected (12345, 0);
    EXPECT_EQ (app.quitRequests, 2) << "an unknown id does nothing";
    // A second instance opens no second window.
    app.anotherInstanceStarted ("--second");
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore + 1);

    // Shutdown closes the window and writes all three stores, once each.
    app.shutdown();
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore);
    EXPECT_EQ (watch.takeCompletedNames(), (juce::StringArray { "uistate.json", "filecache.json", "libraries.json" }))
        << "the stores are written at shutdown, each once";
}

TEST (MainWindow, MenuBarLeadsWithTheApplicationMenu)
{
    Home home;
    MainWindow window ("Corvanta");

    EXPECT_EQ (window.getMenuBarNames(), (juce::StringArray { "Corvanta", "File", "Settings", "Help" }));

    juce::StringArray items;
    juce::Array<int> ids;
    // Index 0 is the application menu, named after the program.
    const auto applicationMenu = window.getMenuForIndex (0, "Corvanta");
    for (juce::PopupMenu::MenuItemIterator it (applicationMenu); it.next();)
    {
        auto& item = it.getItem();
        items.add (item.isSeparator ? "---" : item.text);
        ids.add (item.itemID);
        EXPECT_TRUE (item.isSeparator || item.isEnabled);
        EXPECT_FALSE (item.isTicked);
    }
    EXPECT_EQ (items, (juce::StringArray { "About Corvanta", "---", "Quit Corvanta" }));
    // About has item id 1, and Quit at position 2 uses quitItemId.
    EXPECT_EQ (ids[0], 1);
    EXPECT_EQ (ids[2], MainWindow::quitItemId);
    EXPECT_EQ (window.getMenuForIndex (1, "Help").getNumItems(), 0) << "File is empty; the name is not consulted";

    // Then "File", "Settings" and "Help" as the menu contents give them.
    const auto& menus = MenuBarContents::programMenus();
    for (int index = 1; index <= 3; ++index)
    {
        size_t entries = 0; // separators included
        const auto menu = window.getMenuForIndex (index, {});
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            ++entries;
        // programMenus is indexed from 0, while the menu bar's program menus start at index 1.
        EXPECT_EQ (entries, menus[(size_t) index - 1].items.size()) << index;
    }
    // Indexes outside 0..3 give empty menus.
    for (int index : { -1, 4, 100 })
        EXPECT_EQ (window.getMenuForIndex (index, "Help").getNumItems(), 0) << index;
}

TEST (MainWindow, AudioSettingsStartFromTheLiveVolumeAndCloseWithTheWindow)
{
    Home home;
    ensureScreenForDialogs();
    auto window = std::make_unique<MainWindow> ("Corvanta");
    auto& volume = window->getAudioCallback().volume;

    // Set before the dialog opens, so the slider must start from the live value and not a default.
    volume = 0.42f;
    // Item 10 from top-level menu 2, Settings, opens the audio settings dialog.
    window->menuItemSelected (10, 2);
    juce::Component::SafePointer<juce::DialogWindow> dialog (findDialog ("Audio/MIDI Settings"));
    ASSERT_NE (dialog.getComponent(), nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());

    auto* panel = dynamic_cast<AudioSettingsComponent*> (dialog->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (&panel->deviceManager, &window->getDeviceManager());
    pump (50);
    EXPECT_DOUBLE_EQ (panel->volumeSlider.getValue(), 0.42);

    // The synchronous notification runs the slider's callback before the next check.
    panel->volumeSlider.setValue (0.8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (volume.load(), 0.8f) << "the slider sets the preview volume";

    // Quitting with the dialog open: it goes before the device manager and the callback.
    window = nullptr;
    // The SafePointer turns null once the dialog has been deleted along with the window.
    EXPECT_EQ (dialog.getComponent(), nullptr);
    pump (50);
}
TEST (MainWindow, TheSettingsButtonOpensTheSettingsWindowOnTheWindowsAudio)
{
    Home home;
    ensureScreenForDialogs();
    auto window = std::make_unique<MainWindow> ("Corvanta");
    auto& browser = browserOf (*window);

    // The dialog the settings button opens is titled "About".
    browser.settingsButton.triggerClick();
    pump (30);
    juce::Component::SafePointer<juce::DialogWindow> dialog (findDialog ("About"));
    ASSERT_NE (dialog.getComponent(), nullptr);
    auto* settings = dynamic_cast<SettingsDialogComponent*> (dialog->getContentComponent());
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->deviceManager, &window->getDeviceManager());
    // The settings start from the window's default volume of 1.0.
    EXPECT_EQ (settings->currentVolume, 1.0f);
    ASSERT_TRUE (settings->volumeCallback);
    settings->volumeCallback (0.25f);
    EXPECT_EQ (window->getAudioCallback().volume.load(), 0.25f);

    // Quitting with the settings window and its audio dialog open closes both first.
    settings->showAudioSettings();
    juce::Component::SafePointer<juce::DialogWindow> audio (findDialog ("Audio/MIDI Settings"));
    ASSERT_NE (audio.getComponent(), nullptr);
    window = nullptr;
    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_EQ (audio.getComponent(), nullptr);
    pump (50);
}
} // namespace corvanta::test
