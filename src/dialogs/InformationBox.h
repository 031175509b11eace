#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
/** The framework's asynchronous alert with the information icon, a title, a message and one
    "OK" button; returns at once. */
void showInformationBox (const juce::String& title, const juce::String& message);
} // namespace corvanta
