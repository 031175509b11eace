#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace corvanta
{
/** Runs work (i) for i in [0, count) on every core, in chunks of indices; each i runs
    exactly once, and all have run when this returns. */
template <typename Work>
void forEachIndexInParallel (size_t count, const Work& work, size_t chunk = 512)
{
    const size_t cores = std::max (1u, std::thread::hardware_concurrency());
    const size_t threads = std::min (cores, (count + chunk - 1) / chunk);
    std::atomic<size_t> next { 0 };
    auto drain = [&]
    {
        for (size_t begin; (begin = next.fetch_add (chunk)) < count;)
            for (size_t i = begin, end = std::min (count, begin + chunk); i < end; ++i)
                work (i);
    };

    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back (drain);
    drain();
    for (auto& helper : helpers)
        helper.join();
}
} // namespace corvanta
