#pragma once

#include "analysis/PreviewSequence.h"
#include "editor/PianoRollNotes.h"
#include "playback/QuantizeGrid.h"
#include "playback/TessaroPlugin.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvanta
{
/** Reads a large file's preview, or its quantised version, on a thread of its own, so the
    window answers meanwhile; each result is handed to the message thread, in the order the
    jobs were asked for, and only while it is still wanted.

    A new preview drops every job asked before it; a new quantise drops the quantise jobs
    before it and keeps a preview still ahead of it, so that it applies to that preview. A
    job dropped while its step runs is abandoned after the step, its data freed here.
    @code
    PreviewLoader loader ([this] (PreviewLoader::Result& r) { apply (r); });
    loader.loadPreview (path);
    @endcode
    Everything but the worker's own steps runs on the message thread. Destruction drops every
    job and waits for the step in progress (at most one file read or one copy).
*/
class PreviewLoader : private juce::AsyncUpdater
{
public:
    enum class Kind
    {
        preview,
        quantize
    };

    /** A job's outcome, ready to be installed in constant time. */
    struct Result
    {
        Kind kind = Kind::preview;
        juce::String path;
        /** preview: the file opened (else the previous preview stays); quantize: the file
            was read and quantised (else nothing changes). */
        bool read = false;
        juce::MidiMessageSequence sequence; // the preview's, times in seconds
        double bpm = 120.0; // preview only
        double lengthSeconds = 0.0;
        double unsnappedFirstNoteSeconds = 0.0; // quantize only
        TessaroDetector::TessaroPlugin::PreparedSequence playerCopy;
        PianoRollNotes bars; // of sequence; rebind them when it moves
    };

    /** Where a job stands when the step hook is called. */
    enum class Step
    {
        read,
        quantize,
        playerCopy,
        bars
    };

    /** Files from this size up are read here. A smaller one is read, copied and laid out in
        about 110 ms on a busy machine (the big-file benchmarks' rates per megabyte), so it
        keeps the direct path. */
    static constexpr juce::int64 defaultWorkerFileBytes = 512 * 1024;

    using ResultHandler = std::function<void (Result&)>;

    explicit PreviewLoader (ResultHandler handler);
    ~PreviewLoader() override;

    /** Reads the file's preview and the player's copy of it; drops every earlier job. */
    void loadPreview (const juce::String& path);

    /** Reads the file again and quantises it to the grid; drops the earlier quantise jobs. */
    void quantize (const juce::String& path, const QuantizeGrid& grid);

    void cancelAll();
    void cancelQuantize();

    /** True while a preview is asked for and not yet handed over or dropped. */
    bool isLoadingPreview() const noexcept;

    /** The path of that preview; empty when there is none. */
    juce::String loadingPreviewPath() const;

    /** True while any job is asked for and not yet handed over or dropped. */
    bool isBusy() const noexcept { return ! wanted.empty(); }

    /** Frees the sequence on the worker: millions of events take long to free. */
    void dispose (juce::MidiMessageSequence&& sequence);

    /** How many results have been handed to the handler. */
    int resultsHandedOver() const noexcept { return handedOver; }

    using StepHook = std::function<void (Step, const juce::String&)>;

    /** Tests: what each loader made afterwards calls on its worker before every step of a
        job, with the job's path, to hold it there. Set it while no loader exists. */
    static StepHook& stepHookOfNewLoaders();

private:
    struct Job
    {
        Kind kind = Kind::preview;
        juce::String path;
        QuantizeGrid grid;
        std::atomic<bool> dropped { false };
    };
    using JobPtr = std::shared_ptr<Job>;

    static JobPtr makeJob (Kind kind, const juce::String& path, const QuantizeGrid& grid);
    void ask (JobPtr job);
    void drop (const std::function<bool (const Job&)>& which);
    void run();
    bool runJob (const Job& job, Result& result);
    void handleAsyncUpdate() override;

    ResultHandler handler;
    std::deque<JobPtr> wanted; // message thread: asked, not yet handed over or dropped
    int handedOver = 0;

    std::mutex lock;
    std::condition_variable wake;
    std::deque<JobPtr> queue;
    std::deque<std::pair<JobPtr, Result>> done;
    std::vector<juce::MidiMessageSequence> toFree;
    bool quitting = false;

    const StepHook stepHook;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewLoader)
};
} // namespace corvanta
