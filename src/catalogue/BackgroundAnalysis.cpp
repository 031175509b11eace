#include "catalogue/BackgroundAnalysis.h"

namespace corvanta
{
BackgroundAnalysis::BackgroundAnalysis (MIDIFileInfo recordCopy, Analyzer analyzerToRun)
    : record (std::move (recordCopy))
    , analyzer (std::move (analyzerToRun))
    , thread ([this]
              { run(); })
{
}

BackgroundAnalysis::~BackgroundAnalysis()
{
    stop.store (true, std::memory_order_relaxed);
    thread.join();
}

void BackgroundAnalysis::run()
{
    try
    {
        result = analyzer (record, stop);
    }
    catch (...)
    {
        // As on the message thread: a file that made the analysis fail counts as analysed.
        result = AnalysisResult::analysed;
    }
    finished.store (true, std::memory_order_release);
}
} // namespace corvanta
