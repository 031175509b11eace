#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "editor/CorvantaEditor.h"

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
} // namespace

MainWindow::MainWindow (const juce::String& name, PlayerFactory makePlayer)
    : juce::DocumentWindow (name, juce::Colour (backgroundColour), juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);

    extraAppleMenu.addItem (aboutItemId, AboutBox::title, true, false);
    setMenuBar (this);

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

    // Without any display (no X server) JUCE has no screen to centre on and would crash.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

MainWindow::~MainWindow()
{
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

void MainWindow::quitApplication()
{
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

juce::StringArray MainWindow::getMenuBarNames() { return { applicationMenuName, "File", "Settings", "Help" }; }

juce::PopupMenu MainWindow::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    if (topLevelMenuIndex != applicationMenuIndex)
        return {}; // the program's menus get their items later

    auto menu = extraAppleMenu;
    menu.addSeparator();
    menu.addItem (quitItemId, "Quit Corvanta", true, false);
    return menu;
}

void MainWindow::menuItemSelected (int menuItemID, int)
{
    if (menuItemID == aboutItemId)
        AboutBox::show();
    else if (menuItemID == quitItemId)
        quitApplication();
}

void MainWindow::installEditorFactory()
{
    TessaroDetector::TessaroPlugin::setEditorFactory ([] (TessaroDetector::TessaroPlugin& player) -> juce::AudioProcessorEditor*
                                                      { return new CorvantaEditor (player); });
}
} // namespace corvanta
