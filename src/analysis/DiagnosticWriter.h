#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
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
    behind"). Lines a caller leaves out because its budget is spent (DiagnosticBudget) are
    counted apart, in "[DIAGNOSTICS] n lines left out: diagnostic budget spent", told before
    the next line queued, or when the writer is waited for or ends. The buffer holds a whole filter run over a large catalogue, so a reader that
    keeps up (a file, /dev/null) loses nothing.

    A descriptor that refuses a write for good (a reader that left, a closed descriptor, a full
    disk) or that takes no text for the whole of a deadline is gone: what is queued and every
    later line are left out at once. Destroying the writer writes out every line it accepted,
    unless the descriptor is gone or stays stuck past exitDeadline; then it ends without
    waiting on a write that may never return.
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

    /** Counts lines a caller left out because their budget was spent. */
    void leaveOutOverBudget (std::int64_t lineCount);

    /** Returns once the buffer is empty: every line queued so far is written (or refused by
        the descriptor). For tests. */
    void waitUntilWritten();

    /** As waitUntilWritten, for at most the deadline: past it the descriptor is gone. True when
        every line queued so far was written. */
    bool waitUntilWritten (std::chrono::milliseconds deadline);

    /** Every line left out so far because standard error fell behind or is gone. */
    std::int64_t getLeftOutLineCount() const;

    /** Every line left out so far because its budget was spent. */
    std::int64_t getOverBudgetLineCount() const;

    /** The lines in text: its line breaks, and one more for a last line without one. */
    static std::int64_t countLines (std::string_view text) noexcept;

    /** True once the descriptor refused a write for good or stayed stuck past a deadline. */
    bool isGone() const;

    static constexpr std::size_t standardErrorCapacity = 16 * 1024 * 1024;
    static constexpr std::chrono::milliseconds exitDeadline { 2000 };

    DiagnosticWriter (const DiagnosticWriter&) = delete;
    DiagnosticWriter& operator= (const DiagnosticWriter&) = delete;

private:
    // Shared with the writing thread, which outlives the writer when it is stuck in a write.
    struct State;
    const std::shared_ptr<State> state;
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

    /** As DiagnosticWriter::leaveOutOverBudget. */
    void leaveOutOverBudget (std::int64_t lineCount) { writer.leaveOutOverBudget (lineCount); }

private:
    DiagnosticWriter& writer;
    bool leavingOut = false;
};
} // namespace corvanta
