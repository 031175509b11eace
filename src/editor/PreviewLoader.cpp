/*
 * Runs preview and quantise jobs on one worker thread and hands each result back on the message
 * thread through juce::AsyncUpdater. The message thread keeps `wanted` in the order jobs were
 * asked for and drops a job by setting its atomic flag. The worker takes jobs from `queue` under
 * `lock`, skips dropped ones, checks the flag between steps and queues finished results in `done`.
 * handleAsyncUpdate delivers those results in order unless they were dropped, then passes the
 * leftover sequences to dispose so the worker frees them away from the message thread.
 */
#include "editor/PreviewLoader.h"

#include "analysis/MidiFileReader.h"
#include "playback/QuantizeSequence.h"

#include <algorithm>

namespace corvanta
{
PreviewLoader::JobPtr PreviewLoader::makeJob (Kind kind, const juce::String& path, const QuantizeGrid& grid)
{
    auto job = std::make_shared<Job>();
    job->kind = kind;
    job->path = path;
    job->grid = grid;
    return job;
}

PreviewLoader::StepHook& PreviewLoader::stepHookOfNewLoaders()
{
    // The static is shared by every loader, and each constructor copies it, so changing it affects
    // only loaders made afterwards.
    static StepHook hook;
    return hook;
}

// worker is declared last, so the thread starts only after every member it reads has been
// constructed.
PreviewLoader::PreviewLoader (ResultHandler resultHandler)
    : handler (std::move (resultHandler))
    , stepHook (stepHookOfNewLoaders())
    , worker ([this]
              { run(); })
{
}

PreviewLoader::~PreviewLoader()
{
    // Marks every job dropped first, so a step in progress is abandoned at its next check.
    cancelAll();
    {
        const std::lock_guard<std::mutex> guard (lock);
        quitting = true;
        queue.clear();
    }
    wake.notify_one();
    worker.join();
    // Keeps a queued handleAsyncUpdate from running on a loader being destroyed.
    cancelPendingUpdate();
}

void PreviewLoader::loadPreview (const juce::String& path)
{
    cancelAll();
    ask (makeJob (Kind::preview, path, {}));
}

void PreviewLoader::quantize (const juce::String& path, const QuantizeGrid& grid)
{
    // Only earlier quantise jobs are dropped. A preview still ahead stays, and because results are
    // handed over in queue order, this quantise arrives after it.
    cancelQuantize();
    ask (makeJob (Kind::quantize, path, grid));
}

void PreviewLoader::cancelAll()
{
    drop ([] (const Job&)
          { return true; });
}

void PreviewLoader::cancelQuantize()
{
    drop ([] (const Job& job)
          { return job.kind == Kind::quantize; });
}

bool PreviewLoader::isLoadingPreview() const noexcept
{
    return std::any_of (wanted.begin(), wanted.end(), [] (const JobPtr& job)
                        { return job->kind == Kind::preview; });
}

juce::String PreviewLoader::loadingPreviewPath() const
{
    for (const auto& job : wanted)
        if (job->kind == Kind::preview)
            return job->path;
    return {};
}

void PreviewLoader::dispose (juce::MidiMessageSequence&& sequence)
{
    // An empty sequence has nothing slow to free.
    if (sequence.getNumEvents() == 0)
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);
        toFree.emplace_back (std::move (sequence));
    }
    wake.notify_one();
}

void PreviewLoader::ask (JobPtr job)
{
    // wanted is touched only on the message thread, so it needs no lock.
    wanted.push_back (job);
    {
        const std::lock_guard<std::mutex> guard (lock);
        queue.push_back (std::move (job));
    }
    wake.notify_one();
}

void PreviewLoader::drop (const std::function<bool (const Job&)>& which)
{
    // The flag is what the worker and the hand-over look at; the queue keeps the entry until
    // the worker passes it.
    for (auto i = wanted.begin(); i != wanted.end();)
    {
        if (which (**i))
        {
            (*i)->dropped = true;
            i = wanted.erase (i);
        }
        else
        {
            ++i;
        }
    }
}

void PreviewLoader::run()
{
    for (;;)
    {
        JobPtr job;
        std::vector<juce::MidiMessageSequence> freeing;
        bool last = false;
        {
            std::unique_lock<std::mutex> guard (lock);
            wake.wait (guard, [this]
                       { return quitting || ! queue.empty() || ! toFree.empty(); });
            // The sequences are swapped out under the lock and destroyed only after it is
            // released, so ask and dispose never wait on a long free.
            freeing.swap (toFree);
            last = quitting;
            // While quitting, no job is taken, but the sequences already handed over are still
            // freed before returning.
            if (! last && ! queue.empty())
            {
                job = std::move (queue.front());
                queue.pop_front();
            }
        }
        freeing.clear();

        if (last)
            return;
        // job is null when the worker woke only to free sequences.
        if (job == nullptr || job->dropped)
            continue;

        Result result;
        if (! runJob (*job, result))
            continue; // dropped meanwhile: what it read is freed here

        {
            const std::lock_guard<std::mutex> guard (lock);
            done.emplace_back (std::move (job), std::move (result));
        }
        // Several triggers may produce one callback, which is why handleAsyncUpdate drains done in
        // a loop.
        triggerAsyncUpdate();
    }
}

bool PreviewLoader::runJob (const Job& job, Result& result)
{
    // Calls the test hook first, then reports whether the job is still wanted.
    const auto stillWanted = [this, &job] (Step step)
    {
        if (stepHook)
            stepHook (step, job.path);
        return ! job.dropped.load();
    };

    result.kind = job.kind;
    result.path = job.path;

    if (! stillWanted (Step::read))
        return false;

    const juce::File file (job.path);
    if (job.kind == Kind::preview)
    {
        if (auto preview = readPreviewSequence (file))
        {
            result.read = true;
            result.sequence.swapWith (preview->sequence);
            result.bpm = preview->bpm;
            result.lengthSeconds = preview->lengthSeconds;
        }
    }
    else
    {
        juce::MidiFile read;
        if (midiFileReader::readFile (file, read))
        {
            if (! stillWanted (Step::quantize))
                return false;

            auto quantized = quantize::quantizeForPreview (read, job.grid);
            // The parsed file is freed before the later steps allocate more.
            read.clear();
            result.read = true;
            result.sequence.swapWith (quantized.sequence);
            result.lengthSeconds = quantized.lengthSeconds;
            result.unsnappedFirstNoteSeconds = quantized.unsnappedFirstNoteSeconds;
        }
    }

    // A file that did not open or parse is handed over too: the editor answers it as it
    // answers one read directly.
    if (! result.read)
        return true;

    if (! stillWanted (Step::playerCopy))
        return false;

    result.playerCopy = TessaroDetector::TessaroPlugin::prepareSequence (result.sequence);

    if (! stillWanted (Step::bars))
        return false;

    // The bars record the address of result.sequence, which changes when the result is moved,
    // hence the rebind on the message thread.
    result.bars.update (&result.sequence);
    return ! job.dropped.load();
}

void PreviewLoader::handleAsyncUpdate()
{
    // One at a time: the handler may ask for or drop jobs.
    for (;;)
    {
        std::pair<JobPtr, Result> item;
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (done.empty())
                return;
            // Only one item is taken under the lock, and the handler runs unlocked, so it may call
            // ask, drop or dispose, which take the lock.
            item = std::move (done.front());
            done.pop_front();
        }

        auto& [job, result] = item;
        // The sequence moved with its result, its events with it: the bars built from it follow.
        result.bars.rebind (&result.sequence);
        // A job dropped after its last check still reaches here, but it is not delivered.
        if (! job->dropped)
        {
            // Removed before the handler runs, so isBusy and isLoadingPreview already reflect the
            // hand-over inside it.
            wanted.erase (std::remove (wanted.begin(), wanted.end(), job), wanted.end());
            ++handedOver;
            handler (result);
        }

        // What the handler did not take is freed beside the window too.
        dispose (std::move (result.sequence));
        // A sequence the handler swapped out is left empty, and dispose then returns at once.
        dispose (std::move (result.playerCopy.sequence));
    }
}
} // namespace corvanta
