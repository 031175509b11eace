#pragma once

namespace corvanta
{
/** From now until the process ends, what is written to std::cerr and std::clog (the piano's
    log, JUCE's own lines) goes to DiagnosticWriter::standardError() instead of straight to the
    descriptor, so that no thread waits on a standard error nobody reads and none writes on
    to one that is gone. Whole lines are queued at each flush, in the order they were made;
    a line still open at the end is queued then. Call it once, before other threads start. */
void routeStandardStreamsToDiagnosticWriter();
} // namespace corvanta
