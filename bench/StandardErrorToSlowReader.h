#pragma once

#include "analysis/DiagnosticWriter.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace corvanta
{
/** While one lives, standard error goes to a pipe whose reader drains it at bytesPerSecond, as
    a terminal does; at the end the reader reads the rest at full speed and standard error is
    restored once the diagnostic writer has written what it holds. */
class StandardErrorToSlowReader
{
public:
    explicit StandardErrorToSlowReader (double bytesPerSecond)
    {
        std::fflush (stderr);
        int ends[2] = { -1, -1 };
        if (pipe (ends) != 0)
            return;

        saved = dup (STDERR_FILENO);
        dup2 (ends[1], STDERR_FILENO);
        close (ends[1]);
        readEnd = ends[0];
        reader = std::thread ([this, bytesPerSecond]
                              { drain (bytesPerSecond); });
    }

    ~StandardErrorToSlowReader()
    {
        if (saved < 0)
            return;

        // The lines still queued go to the pipe, not to the real standard error.
        fast.store (true);
        std::fflush (stderr);
        DiagnosticWriter::standardError().waitUntilWritten();
        dup2 (saved, STDERR_FILENO);
        close (saved);
        reader.join();
        close (readEnd);
    }

    StandardErrorToSlowReader (const StandardErrorToSlowReader&) = delete;
    StandardErrorToSlowReader& operator= (const StandardErrorToSlowReader&) = delete;

private:
    void drain (double bytesPerSecond)
    {
        std::vector<char> buffer (64 * 1024);
        const auto start = std::chrono::steady_clock::now();
        for (;;)
        {
            const auto n = read (readEnd, buffer.data(), buffer.size());
            if (n <= 0)
                return;
            received.fetch_add ((std::size_t) n);
            if (fast.load())
                continue;

            const auto due = start + std::chrono::duration<double> ((double) received.load() / bytesPerSecond);
            std::this_thread::sleep_until (std::chrono::time_point_cast<std::chrono::steady_clock::duration> (due));
        }
    }

    int saved = -1;
    int readEnd = -1;
    std::atomic<bool> fast { false };
    std::atomic<std::size_t> received { 0 };
    std::thread reader;
};
} // namespace corvanta
