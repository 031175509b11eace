#include "dialogs/DialogLaunch.h"

#include "platform/FixedWindowSize.h"

namespace corvanta
{
juce::DialogWindow* launchDialog (const juce::String& title, std::unique_ptr<juce::Component> content, bool useNativeTitleBar, std::optional<juce::Point<int>> windowSize)
{
    // Placing a window needs a display; JUCE would dereference a missing one.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return nullptr;

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour (dialogBackgroundColour);
    options.content.setOwned (content.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = useNativeTitleBar;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // As launchAsync, with the size set before the window first shows: resized once mapped,
    // the window manager's first report of the old size can win.
    auto* dialog = options.create();
    if (windowSize.has_value())
        dialog->centreWithSize (windowSize->x, windowSize->y);
    if (! useNativeTitleBar)
        FixedWindowSize::keep (*dialog, windowSize.value_or (juce::Point<int> (dialog->getWidth(), dialog->getHeight())));
    dialog->enterModalState (true, nullptr, true);
    return dialog;
}
} // namespace corvanta
