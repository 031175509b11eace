#pragma once

namespace corvanta
{
/** From now on, X events that Xlib has already read off the connection and nothing is going
    to handle are handled within a few hundredths of a second.

    JUCE 7 waits for window events by polling the X connection's socket. An Xlib call that
    waits for a reply (the XSync JUCE makes when a window goes, a pointer query) reads every
    event the server sent meanwhile into Xlib's queue; the socket then has nothing to read, and
    those events wait until the server sends something else. The Expose for the area a closed
    window, menu or tooltip uncovered is one of them, so without a compositor the closed
    window's picture stays on screen. This looks at Xlib's queue on a timer of the message
    thread and, when the same event heads it on two ticks in a row, runs JUCE's own handler of
    the connection. The timer runs only while there is something to watch: from a mouse event,
    a focus change, a window closing or a request that leaves events in Xlib's queue until
    nothing has been queued and no window has opened or closed for a second and a half. Call on the message thread once windows can be shown;
    later calls, and calls without an X display, do nothing. It stops when JUCE shuts down. */
void handleQueuedXEvents();

/** Whether the watch started by handleQueuedXEvents has its timer running. */
bool isWatchingQueuedXEvents();
} // namespace corvanta
