#pragma once

#include <cstddef>

namespace corvanta::bench
{
/** Counts the heap bytes (malloc's usable sizes) that a stretch of code holds at its peak,
    over what was held when counting began. Unavailable under the sanitizers, which own
    malloc themselves. */
class AllocationCounter
{
public:
    static bool available() noexcept;

    AllocationCounter() noexcept;
    ~AllocationCounter() noexcept;

    /** The most bytes held at once above the starting level. */
    std::ptrdiff_t peakBytes() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
} // namespace corvanta::bench
