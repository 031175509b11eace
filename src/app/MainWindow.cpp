#include "app/MainWindow.h"

#include "app/MenuBarContents.h"
#include "dialogs/AudioSettingsComponent.h"
#include "dialogs/InformationBox.h"
#include "editor/CorvantaEditor.h"
#include "platform/DesktopOpener.h"
#include "platform/MenuBarWithEmptyMenus.h"

namespace corvanta
{
namespace
{
    // The application menu leads the bar on Linux; the program's own menus follow it.
    constexpr int applicationMenuIndex = 0;

    std::unique_ptr<TessaroDetector::TessaroPlugin> makeDefaultPlayer()
    {
        return std::make_unique<TessaroDetector::TessaroPlugin>();
    }

    class DesktopMenuActions : public MenuActions
    {
    public:
        explicit DesktopMenuActions (MainWindow& w)
            : window (w) {}

        void showMessageBox (const MessageBoxText& box) override { showInformationBox (box.title, box.message); }

        void openWebPage (const juce::String& address) override { corvanta::openWebPage (address); }

        void showAudioSettings() override { window.showAudioSettings(); }

    private:
        MainWindow& window;
    };
} // namespace

MainWindow::MainWindow (const juce::String& name, PlayerFactory makePlayer)
    // Added to the desktop only once it has its title bar, size and resizability: JUCE 7 brings
    // a window on the desktop to the front whenever its title bar or resizability changes, and
    // on Linux that maps it, empty and at its first size, while the browser is built.
    : juce::DocumentWindow (name, juce::Colour (backgroundColour), juce::DocumentWindow::allButtons, false)
{
    setUsingNativeTitleBar (true);

    menuActions = std::make_unique<DesktopMenuActions> (*this);
    extraAppleMenu.addItem (aboutItemId, MenuBarContents::aboutText, true, false);
    setMenuBar (this);
    setMenuBarComponent (new MenuBarWithEmptyMenus (this)); // "File" has no items

    contentHolder = std::make_unique<juce::Component>();

    processor = makePlayer != nullptr ? makePlayer() : makeDefaultPlayer();
    if (processor == nullptr)
        processor = makeDefaultPlayer();
    processor->prepareToPlay (startSampleRate, startBlockSize);
    pianoSynth.prepareToPlay (startSampleRate, startBlockSize);
    drumSynth.prepareToPlay (startSampleRate);
    pianoSynth.loadSoundFont();

    audioCallback.processor = processor.get();
    audioCallback.pianoSynth = &pianoSynth;
    audioCallback.drumSynth = &drumSynth;

    // The error text does not matter: with no device open the manager starts the callback
    // (audioDeviceAboutToStart) whenever a device opens later, so registering regardless lets
    // a device chosen in the audio settings play instead of staying silent for the whole run.
    deviceManager.initialise (0, 2, nullptr, true, {}, nullptr);
    deviceManager.addAudioCallback (&audioCallback);

    installEditorFactory();
    editor.reset (processor->createEditor());

    if (auto* browser = dynamic_cast<CorvantaEditor*> (editor.get()))
    {
        browser->deviceManager = &deviceManager;
        browser->volumeCallback = audioCallback.makeVolumeSetter();
        browser->currentVolume = startVolume;
        browser->drumModeCallback = audioCallback.makeDrumModeSetter();
    }

    editor->setVisible (true);
    contentHolder->addAndMakeVisible (*editor);
    contentHolder->setSize (editor->getWidth(), editor->getHeight());
    setContentOwned (contentHolder.release(), true);

    setResizable (true, true);
    addToDesktop();

    // Without any display (no X server) JUCE has no screen to centre on and would crash.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreWithSize (getWidth(), getHeight());
    setVisible (true);

    // A standalone JUCE application puts its own silent handler in place when it connects
    // to the display, which may have happened since the first base class installed ours.
    XErrorLogging::install();
}

MainWindow::~MainWindow()
{
    closeDialogs();
    setMenuBar (nullptr);

    // After this the audio thread no longer calls into the window.
    deviceManager.removeAudioCallback (&audioCallback);

    // Writes the stores, reading the player's loaded path: the player must still exist.
    editor = nullptr;
    processor = nullptr;
}

void MainWindow::resized()
{
    juce::DocumentWindow::resized();

    if (auto* content = getContentComponent(); content != nullptr && editor != nullptr)
        editor->setBounds (content->getLocalBounds());
}

void MainWindow::closeButtonPressed() { quitApplication(); }

void MainWindow::closeDialogs()
{
    // Open dialogs hold this window's device manager and preview setter: they go first.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            delete dialog;
}

void MainWindow::quitApplication()
{
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

juce::StringArray MainWindow::getMenuBarNames()
{
    juce::StringArray names { applicationMenuName };
    for (const auto& menu : MenuBarContents::programMenus())
        names.add (menu.name);
    return names;
}

juce::PopupMenu MainWindow::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    if (topLevelMenuIndex == applicationMenuIndex)
    {
        auto menu = extraAppleMenu;
        menu.addSeparator();
        menu.addItem (quitItemId, "Quit Corvanta", true, false);
        return menu;
    }

    const auto& menus = MenuBarContents::programMenus();
    const auto index = (size_t) (topLevelMenuIndex - applicationMenuIndex - 1);
    if (topLevelMenuIndex < applicationMenuIndex + 1 || index >= menus.size())
        return {};
    return MenuBarContents::toPopupMenu (menus[index]);
}

void MainWindow::menuItemSelected (int menuItemID, int)
{
    if (menuItemID == quitItemId)
        quitApplication();
    else
        MenuCommands::run (menuItemID, *menuActions);
}

void MainWindow::showHelpDialog (const juce::String& topic) { MenuCommands::showHelpDialog (topic, *menuActions); }

void MainWindow::showAudioSettings()
{
    AudioSettingsComponent::launch (deviceManager, audioCallback.makeVolumeSetter(), audioCallback.volume.load());
}

void MainWindow::setMenuActions (std::unique_ptr<MenuActions> actions)
{
    if (actions != nullptr)
        menuActions = std::move (actions);
}

void MainWindow::installEditorFactory()
{
    TessaroDetector::TessaroPlugin::setEditorFactory ([] (TessaroDetector::TessaroPlugin& player) -> juce::AudioProcessorEditor*
                                                      { return new CorvantaEditor (player); });
}
} // namespace corvanta
