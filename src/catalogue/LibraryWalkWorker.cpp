/*
 * Runs a LibraryWalker on a thread of its own and hands the found paths to the caller through a
 * queue guarded by one mutex. The thread and the worker share State through a shared_ptr, so a
 * thread the destructor leaves detached still owns all it touches. The thread sleeps on roomMade
 * while the queue is full, and take() wakes it. Found paths, the walk's end and the thread's end
 * are signalled on changed, which waitForAhead and the destructor wait on.
 */
#include "catalogue/LibraryWalkWorker.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace corvanta
{
struct LibraryWalkWorker::State
{
    State (const juce::File& folder, LibraryWalker::ReadHook beforeRead)
        : walker (folder, std::move (beforeRead))
    {
    }

    void run();

    /** The worker thread's alone. */
    LibraryWalker walker;

    mutable std::mutex lock;
    /** roomMade: paths were taken or the walk was cancelled; changed: a path was found,
        the walk is over or the thread has ended. */
    mutable std::condition_variable roomMade, changed;
    std::deque<std::string> paths;
    bool cancelled = false, finished = false, cutShort = false, ended = false;
};

void LibraryWalkWorker::State::run()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard (lock);
            // The thread pushes only after seeing fewer than lookAhead waiting, so the queue never
            // grows past lookAhead.
            roomMade.wait (guard, [this]
                           { return cancelled || paths.size() < lookAhead; });
            if (cancelled)
                break;
        }

        // One entry at a time, so a cancel is seen between any two reads.
        std::string path;
        int entryBudget = 1;
        const auto outcome = walker.next (path, entryBudget);
        // If one entry was examined without finding a file, the loop goes back to check cancelled
        // and room again.
        if (outcome == LibraryWalker::Outcome::budgetSpent)
            continue;

        const std::lock_guard<std::mutex> guard (lock);
        if (outcome == LibraryWalker::Outcome::found)
        {
            paths.push_back (std::move (path));
            changed.notify_all();
            continue;
        }
        finished = true;
        cutShort = walker.wasCutShort();
        break;
    }

    const std::lock_guard<std::mutex> guard (lock);
    ended = true;
    changed.notify_all();
}

LibraryWalkWorker::LibraryWalkWorker (const juce::File& folder, LibraryWalker::ReadHook beforeRead)
    : state (std::make_shared<State> (folder, std::move (beforeRead)))
{
    try
    {
        thread = std::thread ([shared = state]
                              { shared->run(); });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the walk is over before it began, and so not ended.
        state->finished = state->cutShort = state->ended = true;
    }
}

LibraryWalkWorker::~LibraryWalkWorker()
{
    bool ended = false;
    {
        std::unique_lock<std::mutex> guard (state->lock);
        // Waking roomMade lets a thread paused on a full queue see the cancel. If the thread never
        // started, ended is already true, so the wait returns at once.
        state->cancelled = true;
        state->roomMade.notify_all();
        ended = state->changed.wait_for (guard, stopWait, [this]
                                         { return state->ended; });
    }

    if (! thread.joinable())
        return;
    // A thread that has not ended within stopWait is detached; its captured shared_ptr keeps State
    // alive after the worker is gone.
    if (ended)
        thread.join();
    else
        thread.detach();
}

bool LibraryWalkWorker::take (size_t maxFiles, std::vector<std::string>& files)
{
    size_t taken = 0;
    bool over = false;
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        auto& paths = state->paths;
        while (taken < maxFiles && ! paths.empty())
        {
            files.push_back (std::move (paths.front()));
            paths.pop_front();
            ++taken;
        }
        // Fewer than maxFiles must be taken. So a call that exactly empties the queue, say 3 left
        // with maxFiles 3, answers false, and the next call, taking 0, answers true.
        over = state->finished && paths.empty() && taken < maxFiles;
    }
    // Notified after the lock is released, and only when room was made.
    if (taken > 0)
        state->roomMade.notify_all();
    return over;
}

bool LibraryWalkWorker::wasCutShort() const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return state->cutShort;
}

bool LibraryWalkWorker::waitForAhead (size_t files, std::chrono::milliseconds timeout) const
{
    // Capped because the queue never exceeds lookAhead; a larger request could only end with the
    // walk.
    const auto wanted = std::min (files, lookAhead);
    std::unique_lock<std::mutex> guard (state->lock);
    return state->changed.wait_for (guard, timeout, [&]
                                    { return state->finished || state->paths.size() >= wanted; });
}
} // namespace corvanta
