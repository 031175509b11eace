/*
 * Points file descriptor 2 at a fresh temporary file while a capture lives, then restores the
 * saved descriptor and deletes the file. Before each switch and each read, std::cerr, C stdio and
 * the diagnostic writer are flushed, so output is written to the destination that was current when
 * it was produced.
 */
#include "StderrCapture.h"

#include "analysis/DiagnosticWriter.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace corvanta::test
{
void flushStandardError()
{
    std::cerr.flush();
    std::fflush (stderr);
    DiagnosticWriter::standardError().waitUntilWritten();
}

StderrCapture::StderrCapture()
{
    char name[] = "/tmp/corvanta-stderr-XXXXXX";
    const int fd = ::mkstemp (name);
    // If mkstemp fails, path stays empty and savedDescriptor stays -1, so nothing is redirected
    // and the destructor restores nothing.
    if (fd < 0)
        return;

    path = name;
    flushStandardError();
    savedDescriptor = ::dup (2);
    ::dup2 (fd, 2);
    ::close (fd);
}

StderrCapture::~StderrCapture()
{
    if (savedDescriptor >= 0)
    {
        flushStandardError();
        ::dup2 (savedDescriptor, 2);
        ::close (savedDescriptor);
    }
    if (! path.empty())
        ::unlink (path.c_str());
}

std::string StderrCapture::text()
{
    flushStandardError();
    std::ifstream in (path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
} // namespace corvanta::test
