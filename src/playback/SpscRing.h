#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace corvanta
{
/** A bounded queue of fixed-size entries for one producer thread and one consumer at a time:
    neither side locks, waits or allocates. A full queue refuses the entry.

    The consumer may change threads, as long as two never consume at once (hold a mutex of your
    own around tryPop).
    @code
    SpscRing<Entry, 4096> ring;
    ring.tryPush (entry);                           // producer
    Entry e;
    while (ring.tryPop (e)) handle (e);             // consumer
    @endcode
*/
template <typename Entry, size_t Capacity>
class SpscRing
{
    static_assert (Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "a power of two, so indices wrap by masking");
    static_assert (std::is_trivially_copyable_v<Entry>, "entries are copied byte for byte");

public:
    /** Producer: false when the queue is full (the entry is not queued). */
    bool tryPush (const Entry& entry) noexcept
    {
        const size_t tail = writeIndex.load (std::memory_order_relaxed);
        if (tail - readIndex.load (std::memory_order_acquire) == Capacity)
            return false;

        slots[tail & (Capacity - 1)] = entry;
        writeIndex.store (tail + 1, std::memory_order_release);
        return true;
    }

    /** Consumer: false when the queue is empty. */
    bool tryPop (Entry& entry) noexcept
    {
        const size_t head = readIndex.load (std::memory_order_relaxed);
        if (head == writeIndex.load (std::memory_order_acquire))
            return false;

        entry = slots[head & (Capacity - 1)];
        readIndex.store (head + 1, std::memory_order_release);
        return true;
    }

    bool isEmpty() const noexcept
    {
        return readIndex.load (std::memory_order_acquire) == writeIndex.load (std::memory_order_acquire);
    }

    static constexpr size_t capacity() noexcept { return Capacity; }

private:
    // Apart, so the two sides do not share a cache line.
    alignas (64) std::atomic<size_t> writeIndex { 0 };
    alignas (64) std::atomic<size_t> readIndex { 0 };
    alignas (64) std::array<Entry, Capacity> slots {};
};
} // namespace corvanta
