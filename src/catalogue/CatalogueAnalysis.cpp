#include "catalogue/Catalogue.h"

#include "analysis/MidiFileReader.h"

namespace corvanta
{
namespace
{
    const std::atomic<bool> neverStopped { false };
} // namespace

void Catalogue::analysisStep()
{
    if (analysisQueue.empty() && backgroundAnalysis == nullptr)
        return;

    int analysed = 0;
    int attempted = 0;
    if (backgroundAnalysis != nullptr)
    {
        // The queue waits behind it: the next file's diagnostic lines come after its lines,
        // as they would on one thread. The library's spinner keeps turning meanwhile.
        if (! backgroundAnalysis->isFinished())
        {
            host.repaintLibraryList();
            return;
        }

        ++attempted;
        if (applyBackgroundAnalysis())
        {
            ++analysed;
            ++filesAnalyzedSinceSave;
        }
    }

    while (! analysisQueue.empty() && attempted < filesPerAnalysisStep && backgroundAnalysis == nullptr)
    {
        const auto entry = takeQueuedAnalysis();
        const auto position = firstUnanalysedRecord (entry.fullPath);
        if (position < 0)
            continue;

        ++attempted;
        if (juce::File::isAbsolutePath (entry.fullPath))
        {
            const auto onDisk = midiFileReader::statPath (juce::File (entry.fullPath));
            // Not analysed, so a later start analyses it when it is back (or drops it).
            if (onDisk.absent)
                continue;

            if (onDisk.found && ! onDisk.directory && onDisk.size > backgroundAnalysisBytes)
            {
                startBackgroundAnalysis (entry, (size_t) position);
                break;
            }
        }

        if (analyseInPlace ((size_t) position))
        {
            ++analysed;
            ++filesAnalyzedSinceSave;
        }
    }

    const bool drained = analysisQueue.empty() && ! isScanning && backgroundAnalysis == nullptr;

    // The analysis replaced keys and durations the walk's sort ranked by guesses from the
    // names. Sorted once it is all done, not while it runs: rows would move under the pointer.
    if (drained)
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

    if (filesAnalyzedSinceSave >= analysedFilesPerCacheSave || drained)
    {
        // Written off the message thread: at 100,000 records the text alone takes a
        // hundred milliseconds and more.
        saveFileCacheInBackground();
        filesAnalyzedSinceSave = 0;
    }
}

bool Catalogue::analyseInPlace (size_t position)
{
    auto& record = allFiles[position];
    auto result = AnalysisResult::analysed;
    record.analyzing = true;
    try
    {
        result = analyzer (record, neverStopped);
    }
    catch (...)
    {
    }
    record.analyzing = false;

    if (result == AnalysisResult::fileAbsent)
        return false;

    finishAnalysis (position);
    return true;
}

void Catalogue::startBackgroundAnalysis (const QueuedAnalysis& entry, size_t position)
{
    auto& record = allFiles[position];
    record.analyzing = true;
    changeLog.recordChanged (position);
    backgroundEntry = entry;
    backgroundAnalysis = std::make_unique<BackgroundAnalysis> (record, analyzer);
}

int Catalogue::recordAwaitingBackgroundResult() const
{
    const auto& path = backgroundEntry.fullPath;
    const auto first = findRecord (path);
    if (first < 0)
        return -1;

    // Of records sharing the path, the one taken off the queue is still marked.
    if (hasDuplicatePaths)
        for (auto i = (size_t) first; i < allFiles.size(); ++i)
            if (allFiles[i].fullPath == path && allFiles[i].analyzing && ! allFiles[i].analyzed)
                return (int) i;

    return firstUnanalysedRecord (path);
}

bool Catalogue::applyBackgroundAnalysis()
{
    const auto finished = std::move (backgroundAnalysis);

    // Found by path: sorts and walks moved records meanwhile. None when its library was
    // removed or refreshed without the file; one already analysed keeps what it has.
    const auto position = recordAwaitingBackgroundResult();
    if (position < 0)
        return false;

    auto& record = allFiles[(size_t) position];
    record.analyzing = false;
    if (finished->getResult() != AnalysisResult::analysed)
    {
        changeLog.recordChanged ((size_t) position);
        return false;
    }

    copyAnalysedFields (finished->getRecord(), record);
    finishAnalysis ((size_t) position);
    return true;
}

void Catalogue::finishAnalysis (size_t position)
{
    auto& record = allFiles[position];
    // Never retried: a file that made the analysis fail would fail every time.
    record.analyzed = true;
    countRecordInProgress (record, 0, 1);
    changeLog.recordChanged (position);
}
} // namespace corvanta
