#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** The title and message of one information box (shown with one "OK" button). */
struct MessageBoxText
{
    juce::String title;
    juce::String message;

    bool operator== (const MessageBoxText& other) const { return title == other.title && message == other.message; }
};

namespace MessageBoxTexts
{
    /** "About Corvanta": the display version, the build date and a two-line description. */
    MessageBoxText about();

    /** "Check For Updates" with the display version. */
    MessageBoxText update();

    /** The box of a help topic ("Getting Started", "Keyboard Shortcuts", "Scale Detection",
        "MIDI Management", compared exactly); any other topic gets the "Help" box. */
    MessageBoxText help (const juce::String& topic);
} // namespace MessageBoxTexts
} // namespace corvanta
