#pragma once

#include <cstddef>

namespace corvanta::bench
{
/** Counts the heap bytes (malloc's usable sizes) that a stretch of code holds at its peak,
    over what was held when counting began, and the allocations it makes. Unavailable under the sanitizers, which own
    malloc themselves. */
class AllocationCounter
{
public:
    static bool available() noexcept;

    /** Which threads' allocations count: every thread's, or only the constructing thread's
        (an audio block, with the log's writer thread busy beside it). */
    enum class Threads
    {
        all,
        thisOne
    };

    explicit AllocationCounter (Threads threads = Threads::all) noexcept;
    ~AllocationCounter() noexcept;

    /** The most bytes held at once above the starting level. */
    std::ptrdiff_t peakBytes() const noexcept;

    /** Calls that allocated (malloc, calloc, realloc to a new size) while counting. */
    std::ptrdiff_t allocations() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
} // namespace corvanta::bench
