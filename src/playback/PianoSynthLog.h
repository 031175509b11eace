#pragma once

#include "playback/SpscRing.h"

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace corvanta
{
/** The piano's "[PianoSynth] " lines on standard error, written by a thread of their own so that
    the audio thread neither waits on the stream nor allocates.

    The audio thread queues its lines as small fixed-size entries (the numbers only; the text is
    made by the writer thread). Lines from any other thread are written to std::cerr before the
    call returns, after every line queued before them, so the lines come out in the order they
    were made, and a message-thread line still precedes whatever that thread writes to standard
    error next. The queue is written out at the latest when the process exits. The program's
    std::cerr queues on the diagnostic writer, so no write here waits on standard error.

    One audio thread at a time may queue lines. A full queue drops the audio thread's line
    (getDroppedLineCount) rather than wait.
*/
class PianoSynthLog
{
public:
    /** The process's one log; the first call (from the message thread) starts its writer thread. */
    static PianoSynthLog& instance();

    ~PianoSynthLog();

    // Audio thread: queued, never blocking.
    void processBlockCall (std::int64_t callNumber, int numEvents) noexcept;
    void noteOn (int key, int velocity) noexcept;
    void noteOff (int key) noexcept;
    void outputLevel (float peak) noexcept;
    void noSoundFont (std::int64_t warningNumber) noexcept;

    /** Any other thread: "[PianoSynth] " + text, written out with every line queued before it. */
    void writeLine (const std::string& text);

    /** Writes out every queued line before returning. */
    void flush();

    std::int64_t getDroppedLineCount() const noexcept { return droppedLines.load(); }

    static constexpr size_t queueCapacity = 32768;

private:
    enum class Kind : std::uint8_t
    {
        processBlockCall,
        noteOn,
        noteOff,
        outputLevel,
        noSoundFont
    };

    struct Entry
    {
        Kind kind = Kind::noteOn;
        std::int32_t small = 0;
        std::int64_t large = 0;
        float level = 0.0f;
    };

    PianoSynthLog();
    void push (const Entry& entry) noexcept;
    void run();
    void writeQueuedLocked();
    void appendText (const Entry& entry);
    void emitLocked();

    SpscRing<Entry, queueCapacity> queue;
    std::atomic<std::int64_t> droppedLines { 0 };

    sem_t wakeUp;
    std::atomic<bool> writerIdle { false };
    std::atomic<bool> stopping { false };

    // Held by whoever drains the queue and writes to the stream.
    std::mutex writeLock;
    std::string pendingText;
    std::ostringstream numberText;

    std::thread writer;
};
} // namespace corvanta
