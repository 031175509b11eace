#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace corvanta
{
/** Diagnostic lines on a file descriptor (standard error), written by a thread of their own
    from a bounded buffer, so that no thread that makes lines waits on a slow reader.

    Lines from any thread are written in the order they were queued; queuing copies them under
    a lock that the writing thread never holds while it writes. A line that does not fit
    in the buffer is left out, with every line after it in the same text; once there is room,
    one line says how many were left out ("[DIAGNOSTICS] n lines left out: standard error fell
    behind"). The buffer holds a whole filter run over a large catalogue, so a reader that
    keeps up (a file, /dev/null) loses nothing. Destroying the writer writes out every line it
    accepted.
*/
class DiagnosticWriter
{
public:
    /** The process's writer on standard error; its first call starts the thread. */
    static DiagnosticWriter& standardError();

    DiagnosticWriter (int descriptor, std::size_t capacityBytes);
    ~DiagnosticWriter();

    /** Queues whole lines, each ending in a line break (a last line without one gets one).
        Never waits on the reader. False when some of them were left out. */
    bool write (std::string_view lines);

    /** Counts lines a caller left out itself, in the next line that says how many were. */
    void leaveOut (std::int64_t lineCount);

    /** Returns once the buffer is empty: every line queued so far is written (or refused by
        the descriptor). For tests and the program's end. */
    void waitUntilWritten();

    /** Every line left out so far. */
    std::int64_t getLeftOutLineCount() const;

    static constexpr std::size_t standardErrorCapacity = 16 * 1024 * 1024;

    DiagnosticWriter (const DiagnosticWriter&) = delete;
    DiagnosticWriter& operator= (const DiagnosticWriter&) = delete;

private:
    void run();
    std::size_t freeBytesLocked() const noexcept { return capacity - (queuedEnd - writtenEnd); }
    void copyInLocked (std::string_view text);
    void leaveOutLocked (std::string_view lines);
    bool queueCountedLineLocked();
    std::size_t nextWriteLengthLocked() const;
    void writeOut (std::size_t start, std::size_t length);

    const int descriptor;
    const std::size_t capacity;
    const std::unique_ptr<char[]> buffer;

    // Positions grow without wrapping; their remainder by capacity is the place in buffer.
    std::size_t writtenEnd = 0, queuedEnd = 0;
    std::int64_t pendingLeftOut = 0, totalLeftOut = 0;
    bool stopping = false;

    mutable std::mutex lock;
    std::condition_variable queued, written;
    std::thread writer;
};

/** Lines that belong together, such as one filter run or one file's analysis: once one of
    them is left out, so is every later one, so that what is missing is always a whole tail. */
class DiagnosticRun
{
public:
    explicit DiagnosticRun (DiagnosticWriter& target = DiagnosticWriter::standardError()) noexcept
        : writer (target) {}

    /** Whole lines, as DiagnosticWriter::write takes them. */
    void write (std::string_view lines);

private:
    DiagnosticWriter& writer;
    bool leavingOut = false;
};
} // namespace corvanta
