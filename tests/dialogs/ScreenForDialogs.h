#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta::test
{
/** Gives JUCE one 1600 by 1000 screen when it found none (no X display), so dialogs can be
    placed and driven in a test; a real display is left as it is. */
inline void ensureScreenForDialogs()
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    if (displays.getPrimaryDisplay() != nullptr)
        return;

    juce::Displays::Display screen;
    screen.isMain = true;
    screen.totalArea = screen.userArea = { 0, 0, 1600, 1000 };
    screen.scale = 1.0;
    screen.dpi = 96.0;
    displays.displays.add (screen);
}

inline void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

/** The open dialog with this title, or nullptr. */
inline juce::DialogWindow* findDialog (const juce::String& title)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (dialog->getName() == title)
                return dialog;
    return nullptr;
}
} // namespace corvanta::test
