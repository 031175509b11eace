#pragma once

#include "analysis/DiagnosticWriter.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace corvanta
{
/** How many bytes one kind of repeated diagnostic line (a filter run's listing, a file's
    note details) may still write to standard error. It starts with an allowance and grows
    by a fixed amount per unit of the work that makes the lines (a filter run, a file
    analysed), so what a library writes grows no faster than the work done on it. A run of
    lines takes its bytes whole or not at all: what is left out is always whole runs. Any
    thread may spend from it (an analysis may run on a worker). */
class DiagnosticBudget
{
public:
    constexpr DiagnosticBudget (std::int64_t allowanceBytes, std::int64_t bytesPerUnitOfWork) noexcept
        : available (allowanceBytes), perUnit (bytesPerUnitOfWork) {}

    DiagnosticBudget (const DiagnosticBudget& other) noexcept
        : available (other.getAvailable()), perUnit (other.perUnit) {}

    DiagnosticBudget& operator= (const DiagnosticBudget& other) noexcept
    {
        available.store (other.getAvailable(), std::memory_order_relaxed);
        perUnit = other.perUnit;
        return *this;
    }

    /** One more unit of work. */
    void addWork() noexcept { available.fetch_add (perUnit, std::memory_order_relaxed); }

    /** Takes bytes when all of them are there, and says so; otherwise takes nothing. */
    bool spend (std::int64_t bytes) noexcept;

    /** Gives back what a run took and did not use. */
    void refund (std::int64_t bytes) noexcept { available.fetch_add (bytes, std::memory_order_relaxed); }

    std::int64_t getAvailable() const noexcept { return available.load (std::memory_order_relaxed); }

private:
    std::atomic<std::int64_t> available;
    std::int64_t perUnit;
};

/** Queues lines on writer when the budget holds all of them; otherwise leaves every one
    out, counted in the writer's "diagnostic budget spent" line. True when they were queued. */
bool writeWithinBudget (DiagnosticBudget& budget,
                        std::string_view lines,
                        DiagnosticWriter& writer = DiagnosticWriter::standardError());

/** The same for a caller that knows how many lines the text holds: a listing of a whole
    catalogue, left out at every filter run, is not scanned to count them. */
bool writeWithinBudget (DiagnosticBudget& budget,
                        std::string_view lines,
                        std::int64_t lineCount,
                        DiagnosticWriter& writer = DiagnosticWriter::standardError());
} // namespace corvanta
