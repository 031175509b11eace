#pragma once

#include <string>

namespace corvanta::test
{
/** Sends file descriptor 2 (standard error) to a temporary file while it lives. */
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
