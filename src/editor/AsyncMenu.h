#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvanta
{
/** How a list shows its pop-up menu: the menu and what to do with the chosen item id
    (0 when dismissed). The lists default to showAsyncMenu; tests put their own here. */
using MenuLauncher = std::function<void (const juce::PopupMenu& menu, std::function<void (int)> onResult)>;

/** Shows the menu asynchronously at the mouse with the framework's default options. */
void showAsyncMenu (const juce::PopupMenu& menu, std::function<void (int)> onResult);
} // namespace corvanta
