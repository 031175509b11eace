/*
 * Passes title and message straight to JUCE's asynchronous message box with the info icon.
 */
#include "dialogs/InformationBox.h"

namespace corvanta
{
void showInformationBox (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message, "OK");
}
} // namespace corvanta
