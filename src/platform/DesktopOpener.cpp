#include "platform/DesktopOpener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace corvanta
{
namespace
{
    constexpr const char* opener = "xdg-open";

    juce::File findOnPath (const juce::String& program)
    {
        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});

        for (const auto& dir : juce::StringArray::fromTokens (path, ":", {}))
        {
            if (! juce::File::isAbsolutePath (dir))
                continue; // a relative entry would run whatever the current folder holds

            const auto candidate = juce::File (dir).getChildFile (program);
            if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                return candidate;
        }

        return {};
    }

    // This program ignores SIGPIPE, and a thread may block signals; both would be inherited
    // through exec by the opener and the browser or file manager it starts. Called in the
    // child, so only async-signal-safe calls.
    void restoreDefaultSignals() noexcept
    {
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        ::sigemptyset (&byDefault.sa_mask);

        for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
        {
            struct sigaction current = {};
            if (::sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
                ::sigaction (signalNumber, &byDefault, nullptr);
        }

        sigset_t none;
        ::sigemptyset (&none);
        ::sigprocmask (SIG_SETMASK, &none, nullptr);
    }

    // The opener is started from a short-lived middle child that is waited for here at once:
    // the opener is then a child of init (or of the session's subreaper), which reaps it
    // whenever it ends. Waiting on exactly that pid takes no one else's exit status (JUCE's
    // ChildProcess, tests), as a SIGCHLD handler would.
    bool startDetached (const juce::File& program, const juce::String& argument)
    {
        // Built before forking: between fork and exec only async-signal-safe calls are made.
        const auto path = program.getFullPathName().toStdString();
        const auto text = argument.toStdString();
        char* const arguments[] = { const_cast<char*> (path.c_str()), const_cast<char*> (text.c_str()), nullptr };

        const auto middlePid = ::fork();
        if (middlePid < 0)
            return false;

        if (middlePid == 0)
        {
            const auto openerPid = ::fork();
            if (openerPid == 0)
            {
                if (const auto devNull = ::open ("/dev/null", O_WRONLY); devNull >= 0)
                {
                    ::dup2 (devNull, STDOUT_FILENO);
                    ::dup2 (devNull, STDERR_FILENO);
                    if (devNull > STDERR_FILENO)
                        ::close (devNull);
                }
                restoreDefaultSignals();
                ::execv (path.c_str(), arguments);
                ::_exit (127);
            }
            ::_exit (openerPid < 0 ? 1 : 0);
        }

        int status = 0;
        while (::waitpid (middlePid, &status, 0) < 0)
            if (errno != EINTR)
                return false;

        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }
} // namespace

bool openWithDesktop (const juce::String& argument)
{
    const auto program = findOnPath (opener);
    if (argument.isEmpty() || program == juce::File())
        return false;

    return startDetached (program, argument);
}

bool openWebPage (const juce::String& address)
{
    if (! (address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://")))
        return false;

    return openWithDesktop (address);
}
} // namespace corvanta
