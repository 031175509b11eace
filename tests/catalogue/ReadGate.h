#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace corvanta::test
{
/** Holds a walk's reads on its thread until the test lets them pass: a disk as slow as the
    test wants. Shared with the walk through a shared_ptr, so a walk left running keeps it. */
class ReadGate
{
public:
    /** The hook: blocks until a read is allowed or the gate is open. */
    void pass (const std::string&)
    {
        std::unique_lock<std::mutex> guard (lock);
        ++held;
        changed.notify_all();
        changed.wait (guard, [this]
                      { return opened || allowed > 0; });
        if (! opened)
            --allowed;
        --held;
        ++passed;
        changed.notify_all();
    }

    /** Lets count more reads pass. */
    void allow (int count)
    {
        const std::lock_guard<std::mutex> guard (lock);
        allowed += count;
        changed.notify_all();
    }

    void open()
    {
        const std::lock_guard<std::mutex> guard (lock);
        opened = true;
        changed.notify_all();
    }

    bool isOpen() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return opened;
    }

    /** True once a read waits at the gate with none left to pass. */
    bool waitUntilHeld (std::chrono::milliseconds timeout = std::chrono::seconds (10))
    {
        std::unique_lock<std::mutex> guard (lock);
        return changed.wait_for (guard, timeout, [this]
                                 { return held > 0 && allowed == 0; });
    }

    bool isHeld() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return held > 0 && allowed == 0;
    }

    int readsPassed() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return passed;
    }

private:
    mutable std::mutex lock;
    std::condition_variable changed;
    int held = 0, allowed = 0, passed = 0;
    bool opened = false;
};

/** Opens the gate after a while, so a step that wrongly waits for the walk fails instead of
    hanging: whatever returns while isOpen() is false did not wait. */
class GateOpener
{
public:
    explicit GateOpener (std::shared_ptr<ReadGate> gateToOpen)
        : gate (std::move (gateToOpen)), thread ([this]
                                                 {
                                                     std::unique_lock<std::mutex> guard (lock);
                                                     if (! done.wait_for (guard, std::chrono::seconds (20), [this] { return finished; }))
                                                         gate->open(); })
    {
    }

    ~GateOpener()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            finished = true;
        }
        done.notify_all();
        thread.join();
    }

private:
    std::shared_ptr<ReadGate> gate;
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};
} // namespace corvanta::test
