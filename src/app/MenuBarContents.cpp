/*
 * Holds the program's menus as a static table that is built on the first call, and turns one menu
 * into a popup. The window's menu names and indices follow the table's order.
 */
#include "app/MenuBarContents.h"

namespace corvanta::MenuBarContents
{
const std::vector<Menu>& programMenus()
{
    static const std::vector<Menu> menus {
        { "File", {} },
        { "Settings",
          { { ids::audioSettings, "Audio Settings..." },
            { ids::separator, "" },
            { ids::checkForUpdates, "Check For Updates..." } } },
        { "Help",
          { { ids::gettingStarted, "Getting Started" },
            { ids::keyboardShortcuts, "Keyboard Shortcuts" },
            { ids::scaleDetection, "Understanding Scale Detection" },
            { ids::midiManagement, "MIDI File Management" },
            { ids::separator, "" },
            { ids::onlineDocumentation, "Online Documentation..." },
            { ids::reportIssue, "Report an Issue..." } } },
    };
    return menus;
}

juce::PopupMenu toPopupMenu (const Menu& menu)
{
    juce::PopupMenu popup;
    for (const auto& item : menu.items)
    {
        // Separator rows carry empty text, which is never shown, because only the id decides how
        // the row is added.
        if (item.id == ids::separator)
            popup.addSeparator();
        else
            popup.addItem (item.id, item.text, true, false);
    }
    return popup;
}
} // namespace corvanta::MenuBarContents
