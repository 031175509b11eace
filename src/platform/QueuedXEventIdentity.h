#pragma once

#include <X11/Xlib.h>

namespace corvanta
{
/** Whether two copies of queued X events are the same event. The serial alone does not tell:
    every event the server sends between two of the program's requests carries the same one.
    Compares every byte, as Xlib copies the whole event out of its queue. */
bool isSameQueuedXEvent (const XEvent& a, const XEvent& b);
} // namespace corvanta
