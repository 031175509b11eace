#pragma once

#include <string>

namespace corvanta::test
{
/** Writes out what the streams and the diagnostic writer hold for standard error. */
void flushStandardError();

/** Sends file descriptor 2 (standard error) to a temporary file while it lives; lines queued
    before it are written out first, so they do not land in it. */
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();

    /** Everything written to standard error so far. */
    std::string text();

private:
    int savedDescriptor = -1;
    std::string path;

    StderrCapture (const StderrCapture&) = delete;
    StderrCapture& operator= (const StderrCapture&) = delete;
};
} // namespace corvanta::test
