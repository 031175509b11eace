/*
 * Dispatches a menu item id to the matching call on a MenuActions object, so the same switch
 * serves the real window and any recording implementation. Help items pass a topic name to
 * MessageBoxTexts::help. These names must match that table exactly, or the generic Help box
 * appears instead.
 */
#include "app/MenuCommands.h"

#include "app/MenuBarContents.h"
#include "dialogs/ProductInfo.h"

namespace corvanta::MenuCommands
{
void run (int menuItemID, MenuActions& actions)
{
    namespace ids = MenuBarContents::ids;

    switch (menuItemID)
    {
        case ids::about:
            actions.showMessageBox (MessageBoxTexts::about());
            break;
        case ids::audioSettings:
            actions.showAudioSettings();
            break;
        case ids::checkForUpdates:
            // The box does not wait for its answer: the page opens beside it.
            actions.showMessageBox (MessageBoxTexts::update());
            // The displayed version goes to the page as the v query parameter.
            actions.openWebPage (ProductInfo::webPage (juce::String ("/updates?v=") + ProductInfo::displayVersion));
            break;
        case ids::gettingStarted:
            showHelpDialog ("Getting Started", actions);
            break;
        case ids::keyboardShortcuts:
            showHelpDialog ("Keyboard Shortcuts", actions);
            break;
        case ids::scaleDetection:
            showHelpDialog ("Scale Detection", actions);
            break;
        case ids::midiManagement:
            showHelpDialog ("MIDI Management", actions);
            break;
        case ids::onlineDocumentation:
            actions.openWebPage (ProductInfo::webPage ("/docs"));
            break;
        case ids::reportIssue:
            actions.openWebPage (ProductInfo::webPage ("/support"));
            break;
        // The separator id and any id that no menu has land here and do nothing.
        default:
            break;
    }
}

void showHelpDialog (const juce::String& topic, MenuActions& actions)
{
    actions.showMessageBox (MessageBoxTexts::help (topic));
}
} // namespace corvanta::MenuCommands
