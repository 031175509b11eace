#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
/** The About message box of the application menu. */
namespace AboutBox
{
    static constexpr const char* title = "About Corvanta";

    /** The version users see, which differs from the application object's "1.0.0". */
    static constexpr const char* displayVersion = "1.0.8";

    /** The compiler's date of this build, such as "Jan  1 2026". */
    juce::String buildDate();

    juce::String message();

    /** Shows the box asynchronously (info icon, one "OK" button) and returns at once. */
    void show();
} // namespace AboutBox
} // namespace corvanta
