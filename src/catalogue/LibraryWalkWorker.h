#pragma once

#include "catalogue/LibraryWalker.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corvanta
{
/** A library walk beside the window: a LibraryWalker on a thread of its own reads the
    folders and checks the entries, and the message thread takes the MIDI files it found,
    a few per tick, in walk order, without ever waiting for a disk.

    At most lookAhead found files wait; the thread pauses while that many do, so a walk of
    100,000 files holds little. Destroying the worker cancels the walk: the thread stops
    before its next entry. A read that never returns (a dead network share) holds the
    destructor up for stopWait at most; the thread is then left to end by itself, owning
    everything it uses. */
class LibraryWalkWorker
{
public:
    static constexpr size_t lookAhead = 4096;
    static constexpr std::chrono::milliseconds stopWait { 200 };

    /** Starts walking folder at once. beforeRead runs on the worker's thread. */
    explicit LibraryWalkWorker (const juce::File& folder, LibraryWalker::ReadHook beforeRead = {});
    ~LibraryWalkWorker();

    /** Moves up to maxFiles found paths, in walk order, to the end of files. True when the
        walk is over: every entry was seen, none is left to take and fewer than maxFiles
        were taken now. */
    bool take (size_t maxFiles, std::vector<std::string>& files);

    /** LibraryWalker::wasCutShort of the walk; final once take() has said it is over. */
    bool wasCutShort() const;

    /** Waits until files found paths wait (at most lookAhead) or the walk is over; false
        when timeout passed first. For tests and benchmarks: the window never waits. */
    bool waitForAhead (size_t files, std::chrono::milliseconds timeout) const;

private:
    struct State;
    std::shared_ptr<State> state;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (LibraryWalkWorker)
};
} // namespace corvanta
