#include "app/CorvantaStandaloneApp.h"

#include <cstdio>

namespace corvanta
{
CorvantaStandaloneApp::CorvantaStandaloneApp() = default;

CorvantaStandaloneApp::~CorvantaStandaloneApp()
{
    // Only when shutdown did not run.
    if (mainWindow != nullptr)
        shutdown();
}

const juce::String CorvantaStandaloneApp::getApplicationName() { return "Corvanta"; }

const juce::String CorvantaStandaloneApp::getApplicationVersion() { return "1.0.0"; }

bool CorvantaStandaloneApp::moreThanOneInstanceAllowed() { return true; }

void CorvantaStandaloneApp::initialise (const juce::String&)
{
    // Without a display JUCE runs on with no window and says nothing.
    if (! canShowWindows())
    {
        std::fputs ("Corvanta: no display could be opened (is DISPLAY set?); the browser needs a graphical desktop.\n", stderr);
        std::fflush (stderr);
        setApplicationReturnValue (1);
        quit();
        return;
    }

    InterfaceLookAndFeel::setAsDefault (&lookAndFeel);
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

bool CorvantaStandaloneApp::canShowWindows() const
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void CorvantaStandaloneApp::shutdown()
{
    mainWindow = nullptr;
    InterfaceLookAndFeel::setAsDefault (nullptr);
}

void CorvantaStandaloneApp::anotherInstanceStarted (const juce::String&) {}

void CorvantaStandaloneApp::systemRequestedQuit() { quit(); }
} // namespace corvanta
