#include "analysis/StandardStreamRoute.h"
#include "app/CorvantaStandaloneApp.h"

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Set up before JUCE or any thread of ours starts, so nothing can write to standard error first.
const bool standardStreamsReady = []
{
    // A closed standard descriptor would be the number of the next file or socket opened, and
    // diagnostic lines would land in it.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl (fd, F_GETFD) < 0)
            ::open ("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);

    // A reader of standard error that leaves must not end the program: its writers take the
    // failed write as standard error gone.
    std::signal (SIGPIPE, SIG_IGN);
    corvanta::routeStandardStreamsToDiagnosticWriter();
    return true;
}();
} // namespace

START_JUCE_APPLICATION (corvanta::CorvantaStandaloneApp)
