#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace corvanta
{
namespace StoreFiles
{
    class ReplaceRules;
}

/** Writes stores on a thread of its own, one after the other in the order they were
    asked for, so a later save of a store is never overwritten by an earlier one. A save
    still waiting when a newer one of the same store arrives is dropped: the newer one
    writes what it would have, and more. Destruction waits for every save asked for. */
class StoreWriterThread
{
public:
    /** Writes a store's text to an output stream; false when it could not. */
    using Write = std::function<bool (juce::OutputStream&)>;

    /** Saves by the rules of the run that reads the stores; without them, the process's. */
    explicit StoreWriterThread (StoreFiles::ReplaceRules& rules);
    StoreWriterThread();
    ~StoreWriterThread();

    /** Told on the writer's thread whether the store was replaced. */
    using Written = std::function<void (bool replaced)>;

    /** Replaces target (through StoreFiles::replaceWithStream) with what write streams out.
        write runs on the writer's thread: it may only read what it owns. written, when
        given, is told the outcome there; a save dropped for a newer one is never told. */
    void replaceLater (const juce::File& target, Write write, Written written = {});

    /** Lets go of something a save no longer needs on the writer's thread, after the saves
        asked for before: freeing a large copy costs as much as making it. */
    void releaseLater (std::shared_ptr<const void> unneeded);

    /** Returns once every save asked for so far is done. */
    void waitUntilDone();

    /** No save is waiting or being written: whatever the saves read is free again. */
    bool isIdle();

private:
    struct Job
    {
        juce::File target;
        Write write; // none: nothing to write
        Written written;
        std::shared_ptr<const void> released;
    };

    void startThread();
    void run();

    StoreFiles::ReplaceRules& rules;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool busy = false;
    bool stopping = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (StoreWriterThread)
};
} // namespace corvanta
