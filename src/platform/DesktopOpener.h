#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** Hands argument to the desktop's opener (xdg-open), started directly with argument as its
    one argument, never through a shell, so no character of a path or address can run a
    command. Returns false, and starts nothing, when argument is empty or there is no xdg-open
    on PATH; true once xdg-open has been started (it reports its own failures). The opener is
    not left as this process's child: it is reaped when it ends, however long it runs. It
    starts as a fresh process does: no signal ignored or blocked. Message thread only.
*/
bool openWithDesktop (const juce::String& argument);

/** Opens a web address in the default browser through openWithDesktop. Only http and https
    addresses are handed over; anything else (an option-like "-..." included) starts nothing
    and returns false.
    @code
    openWebPage (siteAddress() + "/docs");
    @endcode
*/
bool openWebPage (const juce::String& address);
} // namespace corvanta
