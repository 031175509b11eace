#pragma once

namespace corvanta::XErrorLogging
{
/** From now on an X error is written to standard error (once for each kind of error and
    request) and the program goes on. Without a window manager, some properties JUCE's windows
    set name atoms that do not exist, and Xlib's default handler ends the program for that;
    JUCE replaces it only in a standalone application. Does nothing without libX11. */
void install();

/** Installs on construction: listed as a window's first base class, it is in place before
    the window's first request reaches the X server. */
struct Installed
{
    Installed() { install(); }
};
} // namespace corvanta::XErrorLogging
