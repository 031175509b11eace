#pragma once

#include "analysis/DiagnosticWriter.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace corvanta
{
/** While one lives, standard error goes to /dev/null: the analysis and the filter write
    diagnostic lines there, as in a normal run, and a terminal would time them instead. */
class StandardErrorToNull
{
public:
    StandardErrorToNull()
    {
        std::fflush (stderr);
        saved = dup (STDERR_FILENO);
        const int null = open ("/dev/null", O_WRONLY);
        dup2 (null, STDERR_FILENO);
        close (null);
    }

    ~StandardErrorToNull()
    {
        std::fflush (stderr);
        DiagnosticWriter::standardError().waitUntilWritten();
        dup2 (saved, STDERR_FILENO);
        close (saved);
    }

    StandardErrorToNull (const StandardErrorToNull&) = delete;
    StandardErrorToNull& operator= (const StandardErrorToNull&) = delete;

private:
    int saved = -1;
};
} // namespace corvanta
