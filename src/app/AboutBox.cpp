/*
 * Builds the About box text from the version and the compiler's build date, then shows it without
 * waiting for the user.
 */
#include "app/AboutBox.h"

namespace corvanta::AboutBox
{
juce::String buildDate() { return __DATE__; }

juce::String message()
{
    return juce::String ("Version: ") + displayVersion + "\n"
           + "Build Date: " + buildDate() + "\n\n"
           + "A powerful MIDI file browser and analyzer\n"
           + "with built-in piano synthesizer.\n\n";
}

void show()
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message(), "OK");
}
} // namespace corvanta::AboutBox
