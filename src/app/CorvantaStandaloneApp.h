#pragma once

#include "app/MainWindow.h"
#include "platform/InterfaceLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace corvanta
{
/** The application object: creates the main window at start and destroys it at shutdown,
    which is when the browser writes its stores. The close button, the application menu's Quit
    item and a quit request from the system all end the message loop through
    systemRequestedQuit, so the stores are written exactly once.

    No command line is read and every instance runs on its own. Where no display can be
    opened it says so on standard error and quits with status 1.
*/
class CorvantaStandaloneApp : public juce::JUCEApplication
{
public:
    using MainWindow = corvanta::MainWindow;

    CorvantaStandaloneApp();
    ~CorvantaStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

protected:
    /** A display was opened, so windows can be shown (tests without one say yes). */
    virtual bool canShowWindows() const;

private:
    // Menus and message boxes resolve their fonts through the default look, so it must be
    // ours (it has the interface's symbols) and outlive the window.
    InterfaceLookAndFeel lookAndFeel;
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE (CorvantaStandaloneApp)
};
} // namespace corvanta
