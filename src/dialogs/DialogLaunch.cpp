#include "dialogs/DialogLaunch.h"

namespace corvanta
{
juce::DialogWindow* launchDialog (const juce::String& title, std::unique_ptr<juce::Component> content, bool useNativeTitleBar)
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
    return options.launchAsync();
}
} // namespace corvanta
