/*
 * Runs queued saves and releases on a single thread that starts on first use. Callers append a Job
 * under the lock and notify; run takes the jobs in order and sets busy while it works outside the
 * lock, so waitUntilDone and isIdle also wait for the job in progress.
 */
#include "catalogue/StoreWriterThread.h"

#include "catalogue/StoreFiles.h"

#include <algorithm>

namespace corvanta
{
StoreWriterThread::StoreWriterThread (StoreFiles::ReplaceRules& replaceRules)
    : rules (replaceRules) {}

StoreWriterThread::StoreWriterThread()
    : StoreWriterThread (StoreFiles::ReplaceRules::ofThisProcess()) {}

StoreWriterThread::~StoreWriterThread()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Set under the lock so run cannot miss the wake-up; run still drains every queued job
        // before it returns.
        stopping = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

void StoreWriterThread::replaceLater (const juce::File& target, Write write, Written written)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (auto& job : jobs)
            if (job.target == target && job.write != nullptr)
                job.write = nullptr; // superseded: what it would write, this one writes
        jobs.push_back ({ target, std::move (write), std::move (written), {} });
        startThread();
    }
    changed.notify_all();
}

void StoreWriterThread::releaseLater (std::shared_ptr<const void> unneeded)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        jobs.push_back ({ {}, nullptr, {}, std::move (unneeded) });
        startThread();
    }
    changed.notify_all();
}

void StoreWriterThread::startThread()
{
    if (! thread.joinable())
        thread = std::thread ([this]
                              { run(); });
}

void StoreWriterThread::waitUntilDone()
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this]
                  { return jobs.empty() && ! busy; });
}

bool StoreWriterThread::isIdle()
{
    const std::lock_guard<std::mutex> guard (lock);
    return jobs.empty() && ! busy;
}

void StoreWriterThread::run()
{
    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        changed.wait (guard, [this]
                      { return stopping || ! jobs.empty(); });
        if (jobs.empty())
            return; // stopping, with every save done

        auto job = std::move (jobs.front());
        jobs.pop_front();
        busy = true;
        // Unlocked during the write, so callers can queue more work while a save runs.
        guard.unlock();

        if (job.write != nullptr)
        {
            const bool replaced = StoreFiles::replaceWithStream (job.target, job.write, rules);
            if (job.written != nullptr)
                job.written (replaced);
        }
        // Frees the callbacks and any released object on this thread before busy clears, so isIdle
        // returning true means they are gone.
        job = {};

        guard.lock();
        busy = false;
        changed.notify_all();
    }
}
} // namespace corvanta
