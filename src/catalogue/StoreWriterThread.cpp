#include "catalogue/StoreWriterThread.h"

#include "catalogue/StoreFiles.h"

#include <algorithm>

namespace corvanta
{
StoreWriterThread::~StoreWriterThread()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

void StoreWriterThread::replaceLater (const juce::File& target, Write write)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        jobs.erase (std::remove_if (jobs.begin(), jobs.end(), [&target] (const Job& job)
                                    { return job.target == target; }),
                    jobs.end());
        jobs.push_back ({ target, std::move (write) });
        if (! thread.joinable())
            thread = std::thread ([this]
                                  { run(); });
    }
    changed.notify_all();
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
        guard.unlock();

        StoreFiles::replaceWithStream (job.target, job.write);
        job = {};

        guard.lock();
        busy = false;
        changed.notify_all();
    }
}
} // namespace corvanta
