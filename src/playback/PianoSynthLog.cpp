/*
 * Turns log calls from the audio thread into standard error lines without making that thread wait
 * on output. Each call pushes a small Entry onto a queue, and a writer thread formats the queued
 * entries and writes them in chunks. A semaphore wakes the writer only after it has marked itself
 * idle. writeLine and flush drain the queue under the same lock, so direct lines stay in order
 * with queued ones.
 */
#include "playback/PianoSynthLog.h"

#include <cerrno>
#include <iostream>

namespace corvanta
{
namespace
{
    constexpr const char* logPrefix = "[PianoSynth] ";

    // Large enough for a burst of thousands of note lines, small enough to write at once.
    constexpr size_t writeChunkBytes = 64 * 1024;
} // namespace

PianoSynthLog& PianoSynthLog::instance()
{
    static PianoSynthLog log;
    return log;
}

PianoSynthLog::PianoSynthLog()
{
    // Unnamed and not shared between processes; it starts at zero, so the writer sleeps until the
    // first post.
    sem_init (&wakeUp, 0, 0);
    // Room for a full chunk plus one more line, so appending does not reallocate before the chunk
    // is written.
    pendingText.reserve (writeChunkBytes + 256);
    writer = std::thread ([this]
                          { run(); });
}

PianoSynthLog::~PianoSynthLog()
{
    // Set before the post so the woken writer leaves its loop; entries still queued after the join
    // are written by the flush.
    stopping.store (true);
    sem_post (&wakeUp);
    writer.join();
    flush();
    sem_destroy (&wakeUp);
}

void PianoSynthLog::processBlockCall (std::int64_t callNumber, int numEvents) noexcept
{
    push ({ Kind::processBlockCall, numEvents, callNumber, 0.0f });
}

void PianoSynthLog::noteOn (int key, int velocity) noexcept
{
    push ({ Kind::noteOn, velocity, key, 0.0f });
}

void PianoSynthLog::noteOff (int key) noexcept
{
    push ({ Kind::noteOff, 0, key, 0.0f });
}

void PianoSynthLog::outputLevel (float peak) noexcept
{
    push ({ Kind::outputLevel, 0, 0, peak });
}

void PianoSynthLog::noSoundFont (std::int64_t warningNumber) noexcept
{
    push ({ Kind::noSoundFont, 0, warningNumber, 0.0f });
}

void PianoSynthLog::push (const Entry& entry) noexcept
{
    if (! queue.tryPush (entry))
    {
        // A full queue drops the entry and counts it instead of waiting.
        droppedLines.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    // Pairs with the writer's fence: either it sees this entry before it sleeps, or this sees it
    // idle and wakes it. The post is taken only while the writer sleeps.
    std::atomic_thread_fence (std::memory_order_seq_cst);
    if (writerIdle.load (std::memory_order_relaxed) && writerIdle.exchange (false))
        sem_post (&wakeUp);
}

void PianoSynthLog::writeLine (const std::string& text)
{
    const std::lock_guard<std::mutex> lock (writeLock);
    writeQueuedLocked();
    pendingText.append (logPrefix).append (text).push_back ('\n');
    emitLocked();
}

void PianoSynthLog::flush()
{
    const std::lock_guard<std::mutex> lock (writeLock);
    writeQueuedLocked();
}

void PianoSynthLog::run()
{
    while (! stopping.load())
    {
        {
            const std::lock_guard<std::mutex> lock (writeLock);
            writeQueuedLocked();
        }

        writerIdle.store (true, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_seq_cst);
        // Rechecked after the fence: an entry pushed before the idle flag was visible is caught
        // here, and one pushed after it finds the writer idle and posts.
        if (! queue.isEmpty() || stopping.load())
        {
            writerIdle.store (false);
            continue;
        }

        // A wait interrupted by a signal is retried; any other failure ends the wait.
        while (sem_wait (&wakeUp) != 0 && errno == EINTR)
        {
        }
        writerIdle.store (false);
    }
}

void PianoSynthLog::writeQueuedLocked()
{
    Entry entry;
    while (queue.tryPop (entry))
    {
        appendText (entry);
        // A long burst is written in 64 KiB pieces instead of being collected whole first.
        if (pendingText.size() >= writeChunkBytes)
            emitLocked();
    }
    emitLocked();
}

void PianoSynthLog::appendText (const Entry& entry)
{
    pendingText.append (logPrefix);

    switch (entry.kind)
    {
        case Kind::processBlockCall:
            // For example "[PianoSynth] processBlock call #12 with 3 MIDI messages".
            pendingText.append ("processBlock call #").append (std::to_string (entry.large));
            pendingText.append (" with ").append (std::to_string (entry.small)).append (" MIDI messages");
            break;
        case Kind::noteOn:
            pendingText.append ("NoteOn: note=").append (std::to_string (entry.large));
            pendingText.append (" vel=").append (std::to_string (entry.small));
            break;
        case Kind::noteOff:
            pendingText.append ("NoteOff: note=").append (std::to_string (entry.large));
            break;
        case Kind::outputLevel:
            // The stream's default formatting of a float, as the line has always had it.
            numberText.str ({});
            // Resets the stream's error flags, which emptying its text with str does not do.
            numberText.clear();
            numberText << entry.level;
            pendingText.append ("Audio output level: ").append (numberText.str());
            break;
        case Kind::noSoundFont:
            pendingText.append ("No SoundFont loaded! (warning #").append (std::to_string (entry.large)).push_back (')');
            break;
    }

    pendingText.push_back ('\n');
}

void PianoSynthLog::emitLocked()
{
    if (pendingText.empty())
        return;

    std::cerr.write (pendingText.data(), (std::streamsize) pendingText.size());
    std::cerr.flush();
    // Clearing keeps the capacity reserved in the constructor.
    pendingText.clear();
}
} // namespace corvanta
