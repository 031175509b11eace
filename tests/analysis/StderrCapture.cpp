#include "StderrCapture.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace corvanta::test
{
StderrCapture::StderrCapture()
{
    char name[] = "/tmp/corvanta-stderr-XXXXXX";
    const int fd = ::mkstemp (name);
    if (fd < 0)
        return;

    path = name;
    std::cerr.flush();
    std::fflush (stderr);
    savedDescriptor = ::dup (2);
    ::dup2 (fd, 2);
    ::close (fd);
}

StderrCapture::~StderrCapture()
{
    if (savedDescriptor >= 0)
    {
        std::cerr.flush();
        std::fflush (stderr);
        ::dup2 (savedDescriptor, 2);
        ::close (savedDescriptor);
    }
    if (! path.empty())
        ::unlink (path.c_str());
}

std::string StderrCapture::text()
{
    std::cerr.flush();
    std::fflush (stderr);
    std::ifstream in (path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
} // namespace corvanta::test
