#include "catalogue/Catalogue.h"

namespace corvanta
{
void Catalogue::analysisStep()
{
    if (analysisQueue.empty())
        return;

    int analysed = 0;
    while (! analysisQueue.empty() && analysed < filesPerAnalysisStep)
    {
        const auto entry = takeQueuedAnalysis();
        const auto position = firstUnanalysedRecord (entry.fullPath);
        if (position < 0)
            continue;

        auto& record = allFiles[(size_t) position];
        record.analyzing = true;
        try
        {
            analyzer (record);
        }
        catch (...)
        {
        }
        record.analyzing = false;
        // Never retried: a file that made the analysis fail would fail every time.
        record.analyzed = true;
        countRecordInProgress (record, 0, 1);
        changeLog.recordChanged ((size_t) position);

        ++analysed;
        ++filesAnalyzedSinceSave;
    }

    // The analysis replaced keys and durations the walk's sort ranked by guesses from the
    // names. Sorted once it is all done, not while it runs: rows would move under the pointer.
    if (analysisQueue.empty() && ! isScanning)
    {
        host.sortFiles();
        host.filterFiles();
    }

    if (analysed > 0)
    {
        host.updateFilterMenus();
        host.repaintFileList();
        host.repaintLibraryList();
    }

    if (filesAnalyzedSinceSave >= analysedFilesPerCacheSave || (analysisQueue.empty() && ! isScanning))
    {
        // Written off the message thread: at 100,000 records the text alone takes a
        // hundred milliseconds and more.
        saveFileCacheInBackground();
        filesAnalyzedSinceSave = 0;
    }
}
} // namespace corvanta
