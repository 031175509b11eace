#include "app/CorvantaStandaloneApp.h"

#include "analysis/DiagnosticWriter.h"
#include "platform/QueuedXEvents.h"

#include <cstdio>
#include <cstdlib>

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
        std::fputs ("Corvanta: no display could be opened (DISPLAY is unset or unreachable); the browser needs a graphical desktop.\n", stderr);
        std::fflush (stderr);
        setApplicationReturnValue (1);
        quit();
        return;
    }

    handleQueuedXEvents();
    InterfaceLookAndFeel::setAsDefault (&lookAndFeel);
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

bool CorvantaStandaloneApp::canShowWindows() const
{
    // JUCE falls back to ":0" when DISPLAY is unset: from a remote shell that would open the
    // window on someone else's screen.
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0
           && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void CorvantaStandaloneApp::shutdown()
{
    mainWindow = nullptr;
    InterfaceLookAndFeel::setAsDefault (nullptr);

    // The last lines, the window's own included, are out before the program ends, unless
    // standard error takes none for the whole deadline: closing the window always ends it.
    DiagnosticWriter::standardError().waitUntilWritten (DiagnosticWriter::exitDeadline);
}

void CorvantaStandaloneApp::anotherInstanceStarted (const juce::String&) {}

void CorvantaStandaloneApp::systemRequestedQuit() { quit(); }
} // namespace corvanta
