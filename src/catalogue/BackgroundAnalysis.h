#pragma once

#include "analysis/MIDIFileInfo.h"
#include "analysis/NoteAnalysis.h"

#include <atomic>
#include <functional>
#include <thread>

namespace corvanta
{
/** One record's note analysis on a thread of its own, on a copy of the record, so that a
    file of millions of events never holds the message thread.

    The message thread starts it, asks isFinished() on its ticks and then takes the result;
    nothing else is shared. Destroying it asks the analysis to stop and waits for the thread,
    which the analysis answers between its steps (at most the read of the file). */
class BackgroundAnalysis
{
public:
    using Analyzer = std::function<AnalysisResult (MIDIFileInfo&, const std::atomic<bool>& stop)>;

    BackgroundAnalysis (MIDIFileInfo recordCopy, Analyzer analyzerToRun);
    ~BackgroundAnalysis();

    bool isFinished() const noexcept { return finished.load (std::memory_order_acquire); }

    /** Only once finished: the analysed copy and what the analysis said. */
    const MIDIFileInfo& getRecord() const noexcept { return record; }
    AnalysisResult getResult() const noexcept { return result; }

    BackgroundAnalysis (const BackgroundAnalysis&) = delete;
    BackgroundAnalysis& operator= (const BackgroundAnalysis&) = delete;

private:
    MIDIFileInfo record;
    Analyzer analyzer;
    AnalysisResult result = AnalysisResult::analysed;
    std::atomic<bool> stop { false };
    std::atomic<bool> finished { false };
    std::thread thread;

    void run();
};
} // namespace corvanta
