/*
 * Takes bytes from a budget atomically, and through writeWithinBudget either queues a run of lines
 * on a DiagnosticWriter or counts them as left out.
 */
#include "analysis/DiagnosticBudget.h"

namespace corvanta
{
bool DiagnosticBudget::spend (std::int64_t bytes) noexcept
{
    auto now = available.load (std::memory_order_relaxed);
    do
    {
        // A failed exchange reloads now, so two threads never both take the same bytes; a request
        // above what remains takes nothing.
        if (bytes > now)
            return false;
    } while (! available.compare_exchange_weak (now, now - bytes, std::memory_order_relaxed));
    return true;
}

namespace
{
    template <typename CountLines>
    bool writeOrLeaveOut (DiagnosticBudget& budget, std::string_view lines, DiagnosticWriter& writer, CountLines&& countLines)
    {
        if (lines.empty())
            return true;
        if (budget.spend ((std::int64_t) lines.size()))
            return writer.write (lines);

        // Lines are counted only when refused, so a caller giving lineCount never has its text
        // scanned.
        writer.leaveOutOverBudget (countLines());
        return false;
    }
} // namespace

bool writeWithinBudget (DiagnosticBudget& budget, std::string_view lines, DiagnosticWriter& writer)
{
    return writeOrLeaveOut (budget, lines, writer, [lines]
                            { return DiagnosticWriter::countLines (lines); });
}

bool writeWithinBudget (DiagnosticBudget& budget, std::string_view lines, std::int64_t lineCount, DiagnosticWriter& writer)
{
    return writeOrLeaveOut (budget, lines, writer, [lineCount]
                            { return lineCount; });
}
} // namespace corvanta
