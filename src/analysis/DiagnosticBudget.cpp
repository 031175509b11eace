#include "analysis/DiagnosticBudget.h"

namespace corvanta
{
bool DiagnosticBudget::spend (std::int64_t bytes) noexcept
{
    auto now = available.load (std::memory_order_relaxed);
    do
    {
        if (bytes > now)
            return false;
    } while (! available.compare_exchange_weak (now, now - bytes, std::memory_order_relaxed));
    return true;
}

bool writeWithinBudget (DiagnosticBudget& budget, std::string_view lines, DiagnosticWriter& writer)
{
    if (lines.empty())
        return true;
    if (budget.spend ((std::int64_t) lines.size()))
        return writer.write (lines);

    writer.leaveOutOverBudget (DiagnosticWriter::countLines (lines));
    return false;
}
} // namespace corvanta
