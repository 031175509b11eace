#pragma once

#include "app/MessageBoxTexts.h"

#include <juce_core/juce_core.h>

namespace corvanta
{
/** What the menu items act on: the desktop's message boxes and browser, and the window's
    audio settings. The window supplies the real ones; tests record the calls. */
class MenuActions
{
public:
    virtual ~MenuActions() = default;

    /** An information box with one "OK" button; returns at once. */
    virtual void showMessageBox (const MessageBoxText& box) = 0;

    /** Opens address in the default browser; the result is ignored. */
    virtual void openWebPage (const juce::String& address) = 0;

    virtual void showAudioSettings() = 0;
};

namespace MenuCommands
{
    /** Runs the item with this id (About, the audio settings, the update check, the help
        topics, the web pages); an id no menu has does nothing. */
    void run (int menuItemID, MenuActions& actions);

    /** Shows the message box of a help topic, or the "Help" box for any other topic. */
    void showHelpDialog (const juce::String& topic, MenuActions& actions);
} // namespace MenuCommands
} // namespace corvanta
