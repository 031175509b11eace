/*
 * Measures heap use by wrapping glibc's allocation entry points, so that each call adds or
 * subtracts the block's usable size in shared atomic totals whenever counting is on for the
 * calling thread. An AllocationCounter object opens a counting window. Its constructor zeroes the
 * running total, the peak and the call count, then switches counting on, and its destructor
 * switches it off. The accessors read the totals in between. The totals are process-wide, so a
 * second counter constructed while one is alive resets the same numbers. Under a sanitizer, or
 * without glibc, nothing is wrapped and available() reports false.
 */
#include "AllocationCounter.h"

#include <atomic>

#if defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define CORVANTA_SANITIZED_MALLOC 1
    #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define CORVANTA_SANITIZED_MALLOC 1
#endif

namespace
{
std::atomic<bool> counting { false };
std::atomic<bool> onlyCountingThread { false };
thread_local bool isCountingThread = false;
// current goes below zero when blocks allocated before counting began are freed during it. peak
// starts at 0, so it stays the high-water mark above the starting level.
std::atomic<std::ptrdiff_t> current { 0 }, peak { 0 }, calls { 0 };

[[maybe_unused]] bool countsHere() noexcept
{
    return counting.load (std::memory_order_relaxed) && (! onlyCountingThread.load (std::memory_order_relaxed) || isCountingThread);
}

[[maybe_unused]] void record (std::ptrdiff_t delta) noexcept
{
    // Only growth counts as a call, so a realloc that shrinks or keeps its usable size changes the
    // bytes without adding a call.
    if (delta > 0)
        calls.fetch_add (1, std::memory_order_relaxed);
    const auto now = current.fetch_add (delta, std::memory_order_relaxed) + delta;
    auto high = peak.load (std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads high, so the loop retries while now still exceeds
    // it. For example, current 100 plus 50 gives 150, which replaces a peak of 120.
    while (now > high && ! peak.compare_exchange_weak (high, now, std::memory_order_relaxed))
    {
    }
}
} // namespace

#if ! defined(CORVANTA_SANITIZED_MALLOC) && defined(__GLIBC__)
    #include <malloc.h>

// glibc's own entry points: every malloc of the process, JUCE's and the C++ runtime's
// included, passes through these replacements.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        void* p = __libc_malloc (size);
        if (p != nullptr && countsHere())
            record ((std::ptrdiff_t) malloc_usable_size (p));
        return p;
    }

    void* calloc (size_t count, size_t size)
    {
        void* p = __libc_calloc (count, size);
        if (p != nullptr && countsHere())
            record ((std::ptrdiff_t) malloc_usable_size (p));
        return p;
    }

    void* realloc (void* old, size_t size)
    {
        const bool active = countsHere();
        // The old block's size has to be read before __libc_realloc, which may free it.
        const auto oldSize = (old != nullptr && active) ? (std::ptrdiff_t) malloc_usable_size (old) : 0;
        void* p = __libc_realloc (old, size);
        // A failed realloc with a nonzero size leaves old in place and records nothing. A size of
        // 0 records minus oldSize, as a free of old.
        if (active && (p != nullptr || size == 0))
            record ((p != nullptr ? (std::ptrdiff_t) malloc_usable_size (p) : 0) - oldSize);
        return p;
    }

    void free (void* p)
    {
        if (p != nullptr && countsHere())
            record (-(std::ptrdiff_t) malloc_usable_size (p));
        __libc_free (p);
    }
}

static constexpr bool counterAvailable = true;
#else
static constexpr bool counterAvailable = false;
#endif

namespace corvanta::bench
{
bool AllocationCounter::available() noexcept { return counterAvailable; }

AllocationCounter::AllocationCounter (Threads threads) noexcept
{
    current.store (0);
    peak.store (0);
    calls.store (0);
    // The thread flag is set before the mode and counting flags, so this thread already matches
    // countsHere() when counting starts.
    isCountingThread = true;
    onlyCountingThread.store (threads == Threads::thisOne);
    counting.store (true);
}

AllocationCounter::~AllocationCounter() noexcept
{
    // Counting stops first, so the flag resets below cannot make another thread's allocations
    // count.
    counting.store (false);
    onlyCountingThread.store (false);
    isCountingThread = false;
}

std::ptrdiff_t AllocationCounter::peakBytes() const noexcept { return peak.load(); }

std::ptrdiff_t AllocationCounter::allocations() const noexcept { return calls.load(); }
} // namespace corvanta::bench
