/*
 * Shows a copy of the menu asynchronously, with default options, and passes the chosen item id to
 * onResult.
 */
#include "editor/AsyncMenu.h"

namespace corvanta
{
void showAsyncMenu (const juce::PopupMenu& menu, std::function<void (int)> onResult)
{
    juce::PopupMenu shown (menu);
    shown.showMenuAsync (juce::PopupMenu::Options(), std::move (onResult));
}
} // namespace corvanta
