#include "app/CorvantaStandaloneApp.h"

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
    InterfaceLookAndFeel::setAsDefault (&lookAndFeel);
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void CorvantaStandaloneApp::shutdown()
{
    mainWindow = nullptr;
    InterfaceLookAndFeel::setAsDefault (nullptr);
}

void CorvantaStandaloneApp::anotherInstanceStarted (const juce::String&) {}

void CorvantaStandaloneApp::systemRequestedQuit() { quit(); }
} // namespace corvanta
