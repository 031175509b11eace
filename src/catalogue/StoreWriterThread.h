#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace corvanta
{
/** Writes stores on a thread of its own, one after the other in the order they were
    asked for, so a later save of a store is never overwritten by an earlier one. A save
    still waiting when a newer one of the same store arrives is dropped: the newer one
    writes what it would have, and more. Destruction waits for every save asked for. */
class StoreWriterThread
{
public:
    /** Writes a store's text to an output stream; false when it could not. */
    using Write = std::function<bool (juce::OutputStream&)>;

    StoreWriterThread() = default;
    ~StoreWriterThread();

    /** Replaces target (through StoreFiles::replaceWithStream) with what write streams out.
        write runs on the writer's thread: it may only read what it owns. */
    void replaceLater (const juce::File& target, Write write);

    /** Returns once every save asked for so far is done. */
    void waitUntilDone();

    /** No save is waiting or being written: whatever the saves read is free again. */
    bool isIdle();

private:
    struct Job
    {
        juce::File target;
        Write write;
    };

    void run();

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool busy = false;
    bool stopping = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (StoreWriterThread)
};
} // namespace corvanta
