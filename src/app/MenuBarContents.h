#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace corvanta
{
/** The program's menus as plain data: the menu bar model turns them into popup menus, the
    tests read them directly. Every item is enabled, never ticked, with no shortcut or icon. */
namespace MenuBarContents
{
    /** Item ids, unique across every menu, so the id alone names the item. */
    namespace ids
    {
        static constexpr int separator = 0;
        static constexpr int about = 1;
        static constexpr int audioSettings = 10;
        static constexpr int checkForUpdates = 12;
        static constexpr int gettingStarted = 20;
        static constexpr int keyboardShortcuts = 21;
        static constexpr int scaleDetection = 22;
        static constexpr int midiManagement = 23;
        static constexpr int onlineDocumentation = 24;
        static constexpr int reportIssue = 25;
    } // namespace ids

    static constexpr const char* aboutText = "About Corvanta";

    struct Item
    {
        int id; // ids::separator for a separator
        const char* text;
    };

    struct Menu
    {
        const char* name;
        std::vector<Item> items;
    };

    /** "File" (no items), "Settings" and "Help", in menu bar order. */
    const std::vector<Menu>& programMenus();

    juce::PopupMenu toPopupMenu (const Menu& menu);
} // namespace MenuBarContents
} // namespace corvanta
