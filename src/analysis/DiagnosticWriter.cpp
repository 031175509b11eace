#include "analysis/DiagnosticWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

namespace corvanta
{
namespace
{
    // One write at a time is at most this long, so a slow reader frees room piece by piece.
    constexpr std::size_t writeLimitBytes = 64 * 1024;

    std::int64_t countLines (std::string_view lines) noexcept
    {
        if (lines.empty())
            return 0;
        return (std::int64_t) std::count (lines.begin(), lines.end(), '\n') + (lines.back() == '\n' ? 0 : 1);
    }

    std::string countedLine (std::int64_t leftOut)
    {
        return "[DIAGNOSTICS] " + std::to_string (leftOut) + " lines left out: standard error fell behind\n";
    }
} // namespace

DiagnosticWriter& DiagnosticWriter::standardError()
{
    static DiagnosticWriter writer (STDERR_FILENO, standardErrorCapacity);
    return writer;
}

DiagnosticWriter::DiagnosticWriter (int fd, std::size_t capacityBytes)
    : descriptor (fd), capacity (std::max (capacityBytes, (std::size_t) 256)),
    // Left unset: the system gives pages only as lines reach them.
    buffer (new char[capacity])
{
    writer = std::thread ([this]
                          { run(); });
}

DiagnosticWriter::~DiagnosticWriter()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    queued.notify_one();
    writer.join();
}

bool DiagnosticWriter::write (std::string_view lines)
{
    if (lines.empty())
        return true;

    bool whole = true;
    {
        const std::lock_guard<std::mutex> guard (lock);
        const bool addsBreak = lines.back() != '\n';

        // What was left out before is told first, or this waits its turn with it.
        if (pendingLeftOut > 0 && ! queueCountedLineLocked())
        {
            leaveOutLocked (lines);
            whole = false;
        }
        else if (lines.size() + (addsBreak ? 1 : 0) <= freeBytesLocked())
        {
            copyInLocked (lines);
            if (addsBreak)
                copyInLocked ("\n");
        }
        else
        {
            const auto lastBreak = lines.substr (0, freeBytesLocked()).rfind ('\n');
            const auto taken = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
            copyInLocked (lines.substr (0, taken));
            leaveOutLocked (lines.substr (taken));
            whole = false;
        }
    }
    queued.notify_one();
    return whole;
}

void DiagnosticWriter::leaveOut (std::int64_t lineCount)
{
    if (lineCount <= 0)
        return;
    {
        const std::lock_guard<std::mutex> guard (lock);
        pendingLeftOut += lineCount;
        totalLeftOut += lineCount;
    }
    queued.notify_one();
}

void DiagnosticWriter::waitUntilWritten()
{
    std::unique_lock<std::mutex> guard (lock);
    written.wait (guard, [this]
                  { return writtenEnd == queuedEnd && pendingLeftOut == 0; });
}

std::int64_t DiagnosticWriter::getLeftOutLineCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return totalLeftOut;
}

void DiagnosticWriter::leaveOutLocked (std::string_view lines)
{
    const auto count = countLines (lines);
    pendingLeftOut += count;
    totalLeftOut += count;
}

void DiagnosticWriter::copyInLocked (std::string_view text)
{
    const auto at = queuedEnd % capacity;
    const auto first = std::min (text.size(), capacity - at);
    std::memcpy (buffer.get() + at, text.data(), first);
    std::memcpy (buffer.get(), text.data() + first, text.size() - first);
    queuedEnd += text.size();
}

bool DiagnosticWriter::queueCountedLineLocked()
{
    const auto line = countedLine (pendingLeftOut);
    if (line.size() > freeBytesLocked())
        return false;

    copyInLocked (line);
    pendingLeftOut = 0;
    return true;
}

std::size_t DiagnosticWriter::nextWriteLengthLocked() const
{
    const auto queuedBytes = queuedEnd - writtenEnd;
    if (queuedBytes <= writeLimitBytes)
        return queuedBytes;

    // Ending on a line break keeps a line whole beside what other writers put on the stream.
    for (auto length = writeLimitBytes; length > 0; --length)
        if (buffer[(writtenEnd + length - 1) % capacity] == '\n')
            return length;
    return writeLimitBytes;
}

void DiagnosticWriter::writeOut (std::size_t start, std::size_t length)
{
    const auto at = start % capacity;
    const auto first = std::min (length, capacity - at);
    iovec pieces[2] = { { buffer.get() + at, first }, { buffer.get(), length - first } };
    iovec* next = pieces;
    int count = length > first ? 2 : 1;

    while (count > 0)
    {
        const auto done = ::writev (descriptor, next, count);
        if (done < 0)
        {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
            {
                pollfd ready { descriptor, POLLOUT, 0 };
                ::poll (&ready, 1, -1);
                continue;
            }
            return; // a closed or unusable descriptor: the text has nowhere to go
        }

        auto left = (std::size_t) done;
        while (count > 0 && left >= next->iov_len)
        {
            left -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0)
        {
            next->iov_base = static_cast<char*> (next->iov_base) + left;
            next->iov_len -= left;
        }
    }
}

void DiagnosticWriter::run()
{
    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        if (pendingLeftOut > 0)
            queueCountedLineLocked();

        if (writtenEnd == queuedEnd)
        {
            written.notify_all();
            if (stopping)
                return;
            queued.wait (guard);
            continue;
        }

        // Producers copy only into the free part, so the part being written is left alone.
        const auto start = writtenEnd;
        const auto length = nextWriteLengthLocked();
        guard.unlock();
        writeOut (start, length);
        guard.lock();
        writtenEnd += length;
    }
}

void DiagnosticRun::write (std::string_view lines)
{
    if (leavingOut)
        writer.leaveOut (countLines (lines));
    else
        leavingOut = ! writer.write (lines);
}
} // namespace corvanta
