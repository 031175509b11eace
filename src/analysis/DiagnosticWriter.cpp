#include "analysis/DiagnosticWriter.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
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
} // namespace

struct DiagnosticWriter::State
{
    State (int fd, std::size_t capacityBytes)
        : descriptor (fd), capacity (std::max (capacityBytes, (std::size_t) 256)),
        // Left unset: the system gives pages only as lines reach them.
        buffer (new char[capacity])
    {
    }

    void run();
    std::size_t freeBytesLocked() const noexcept { return capacity - (queuedEnd - writtenEnd); }
    bool allWrittenLocked() const noexcept { return gone || (writtenEnd == queuedEnd && pendingLeftOut == 0 && pendingOverBudget == 0); }
    void copyInLocked (std::string_view text);
    void leaveOutLocked (std::int64_t lineCount);
    bool queueCountLocked (std::int64_t& pending, const char* why);
    bool queueCountedLineLocked();
    bool tellOverBudgetLocked();
    std::size_t nextWriteLengthLocked() const;
    std::size_t writeOut (std::size_t start, std::size_t length);
    void goneLocked();

    const int descriptor;
    const std::size_t capacity;
    const std::unique_ptr<char[]> buffer;

    // Positions grow without wrapping; their remainder by capacity is the place in buffer.
    std::size_t writtenEnd = 0, queuedEnd = 0;
    std::int64_t pendingLeftOut = 0, totalLeftOut = 0;
    std::int64_t pendingOverBudget = 0, totalOverBudget = 0;
    bool stopping = false, gone = false, writing = false, ended = false, overBudgetWanted = false;

    std::mutex lock;
    std::condition_variable queued, written;
};

DiagnosticWriter& DiagnosticWriter::standardError()
{
    static DiagnosticWriter writer (STDERR_FILENO, standardErrorCapacity);
    return writer;
}

DiagnosticWriter::DiagnosticWriter (int fd, std::size_t capacityBytes)
    : state (std::make_shared<State> (fd, capacityBytes))
{
    writer = std::thread ([shared = state]
                          { shared->run(); });
}

DiagnosticWriter::~DiagnosticWriter()
{
    bool ended = false;
    {
        std::unique_lock<std::mutex> guard (state->lock);
        state->stopping = true;
        state->queued.notify_one();

        // A write still running once the descriptor is gone may never return.
        if (! (state->gone && state->writing))
            ended = state->written.wait_for (guard, exitDeadline, [this]
                                             { return state->ended; });
        if (! ended)
            state->goneLocked();
    }

    // Left running, the thread keeps the state alive until its write returns, if ever.
    if (ended)
        writer.join();
    else
        writer.detach();
}

bool DiagnosticWriter::write (std::string_view lines)
{
    if (lines.empty())
        return true;

    bool whole = true;
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        auto& s = *state;
        const bool addsBreak = lines.back() != '\n';

        if (s.gone)
        {
            s.totalLeftOut += countLines (lines);
            return false;
        }

        // What was left out before is told first, or this waits its turn with it.
        if ((s.pendingLeftOut > 0 && ! s.queueCountedLineLocked()) || ! s.tellOverBudgetLocked())
        {
            s.leaveOutLocked (countLines (lines));
            whole = false;
        }
        else if (lines.size() + (addsBreak ? 1 : 0) <= s.freeBytesLocked())
        {
            s.copyInLocked (lines);
            if (addsBreak)
                s.copyInLocked ("\n");
        }
        else
        {
            const auto lastBreak = lines.substr (0, s.freeBytesLocked()).rfind ('\n');
            const auto taken = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
            s.copyInLocked (lines.substr (0, taken));
            s.leaveOutLocked (countLines (lines.substr (taken)));
            whole = false;
        }
    }
    state->queued.notify_one();
    return whole;
}

void DiagnosticWriter::leaveOut (std::int64_t lineCount)
{
    if (lineCount <= 0)
        return;
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        state->leaveOutLocked (lineCount);
    }
    state->queued.notify_one();
}

void DiagnosticWriter::leaveOutOverBudget (std::int64_t lineCount)
{
    if (lineCount <= 0)
        return;

    // Told with the next line, so that runs left out one after another share one count.
    const std::lock_guard<std::mutex> guard (state->lock);
    if (! state->gone)
        state->pendingOverBudget += lineCount;
    state->totalOverBudget += lineCount;
}

std::int64_t DiagnosticWriter::countLines (std::string_view text) noexcept
{
    if (text.empty())
        return 0;
    return (std::int64_t) std::count (text.begin(), text.end(), '\n') + (text.back() == '\n' ? 0 : 1);
}

void DiagnosticWriter::waitUntilWritten()
{
    std::unique_lock<std::mutex> guard (state->lock);
    state->overBudgetWanted = true;
    state->queued.notify_one();
    state->written.wait (guard, [this]
                         { return state->allWrittenLocked(); });
}

bool DiagnosticWriter::waitUntilWritten (std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> guard (state->lock);
    state->overBudgetWanted = true;
    state->queued.notify_one();
    if (! state->written.wait_for (guard, deadline, [this]
                                   { return state->allWrittenLocked(); }))
        state->goneLocked();
    return ! state->gone;
}

std::int64_t DiagnosticWriter::getLeftOutLineCount() const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return state->totalLeftOut;
}

std::int64_t DiagnosticWriter::getOverBudgetLineCount() const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return state->totalOverBudget;
}

bool DiagnosticWriter::isGone() const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return state->gone;
}

void DiagnosticWriter::State::leaveOutLocked (std::int64_t lineCount)
{
    // Once the descriptor is gone there is nobody to tell.
    if (! gone)
        pendingLeftOut += lineCount;
    totalLeftOut += lineCount;
}

void DiagnosticWriter::State::copyInLocked (std::string_view text)
{
    const auto at = queuedEnd % capacity;
    const auto first = std::min (text.size(), capacity - at);
    std::memcpy (buffer.get() + at, text.data(), first);
    std::memcpy (buffer.get(), text.data() + first, text.size() - first);
    queuedEnd += text.size();
}

bool DiagnosticWriter::State::queueCountLocked (std::int64_t& pending, const char* why)
{
    if (pending == 0)
        return true;

    const auto line = "[DIAGNOSTICS] " + std::to_string (pending) + " lines left out: " + why + "\n";
    if (line.size() > freeBytesLocked())
        return false;

    copyInLocked (line);
    pending = 0;
    return true;
}

bool DiagnosticWriter::State::queueCountedLineLocked() { return queueCountLocked (pendingLeftOut, "standard error fell behind"); }

bool DiagnosticWriter::State::tellOverBudgetLocked() { return queueCountLocked (pendingOverBudget, "diagnostic budget spent"); }

std::size_t DiagnosticWriter::State::nextWriteLengthLocked() const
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

void DiagnosticWriter::State::goneLocked()
{
    if (gone)
        return;

    // Every queued line ends in a break; one partly written counts as left out.
    const auto at = writtenEnd % capacity;
    const auto length = queuedEnd - writtenEnd;
    const auto first = std::min (length, capacity - at);
    totalLeftOut += (std::int64_t) (std::count (buffer.get() + at, buffer.get() + at + first, '\n')
                                    + std::count (buffer.get(), buffer.get() + (length - first), '\n'));

    // The part a running write reads stays as it is: nothing is copied in from now on.
    gone = true;
    writtenEnd = queuedEnd;
    pendingLeftOut = 0;
    pendingOverBudget = 0;
    written.notify_all();
}

std::size_t DiagnosticWriter::State::writeOut (std::size_t start, std::size_t length)
{
    const auto at = start % capacity;
    const auto first = std::min (length, capacity - at);
    iovec pieces[2] = { { buffer.get() + at, first }, { buffer.get(), length - first } };
    iovec* next = pieces;
    int count = length > first ? 2 : 1;
    std::size_t total = 0;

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
            return total; // a reader that left, a closed descriptor, a full disk: for good
        }

        total += (std::size_t) done;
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
    return total;
}

void DiagnosticWriter::State::run()
{
    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        if (pendingLeftOut > 0)
            queueCountedLineLocked();
        if ((overBudgetWanted || stopping) && tellOverBudgetLocked())
            overBudgetWanted = false;

        if (writtenEnd == queuedEnd)
        {
            written.notify_all();
            if (stopping)
            {
                ended = true;
                return;
            }
            queued.wait (guard);
            continue;
        }

        // Producers copy only into the free part, so the part being written is left alone.
        const auto start = writtenEnd;
        const auto length = nextWriteLengthLocked();
        writing = true;
        guard.unlock();
        const auto done = writeOut (start, length);
        guard.lock();
        writing = false;

        // Given up on while this wrote: its lines are counted already.
        if (gone)
            continue;
        writtenEnd += done;
        if (done < length)
            goneLocked();
    }
}

void DiagnosticRun::write (std::string_view lines)
{
    if (leavingOut)
        writer.leaveOut (DiagnosticWriter::countLines (lines));
    else
        leavingOut = ! writer.write (lines);
}
} // namespace corvanta
