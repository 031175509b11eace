#include "platform/XErrorLogging.h"
#include "platform/WrittenForJuce.h"

#include "analysis/DiagnosticWriter.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

#include <dlfcn.h>

CORVANTA_WRITTEN_FOR_JUCE_7_0_5 ("XErrorLogging (the libX11 JUCE loads, and the handler it installs)");

namespace corvanta::XErrorLogging
{
namespace
{
    using SetErrorHandler = XErrorHandler (*) (XErrorHandler);
    using GetErrorText = int (*) (Display*, int, char*, int);

    GetErrorText getErrorText = nullptr;

    // Each error code and request code pair is logged once; X errors can repeat on every
    // window, and the log must not grow with them.
    std::atomic<bool> logged[256][256];

    int logAndContinue (Display* display, XErrorEvent* event)
    {
        if (! logged[event->error_code][event->request_code].exchange (true))
        {
            char text[128] = "unknown error";
            if (getErrorText != nullptr)
                getErrorText (display, event->error_code, text, (int) sizeof (text));
            // Queued, not written here: a standard error nobody reads must not stop the X events.
            char line[256];
            std::snprintf (line, sizeof (line), "X error ignored: %s (request %d.%d, resource 0x%lx)\n", text, (int) event->request_code, (int) event->minor_code, (unsigned long) event->resourceid);
            DiagnosticWriter::standardError().write (line);
        }
        return 0;
    }
} // namespace

void install()
{
    // The library JUCE loads itself: opened here by the same name, it is the same instance
    // with the same handler. Not linked, so the program still starts where X is absent.
    static void* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr)
        return;

    auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (library, "XSetErrorHandler"));
    getErrorText = reinterpret_cast<GetErrorText> (dlsym (library, "XGetErrorText"));
    if (setErrorHandler != nullptr)
        setErrorHandler (logAndContinue);
}
} // namespace corvanta::XErrorLogging
