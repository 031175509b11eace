/*
 * Tests the preview loader, which reads files of at least workerFileBytes on a worker thread, when
 * a newer action supersedes a running job, when the editor closes mid-load, and when the file is
 * spoilt around the worker's read. LoadingEditor installs a WorkerGate through
 * PreviewLoader::stepHookOfNewLoaders before the editor exists, so the worker calls gate.step at
 * each step and can be held there. startHeld closes the gate, runs an action and waits until the
 * worker is parked. The test then acts on the message thread, opens the gate and calls settle, and
 * compares the outcome with a table of expected results.
 */
#include "EditorHarness.h"

#include "analysis/MidiFileReader.h"
#include "editor/QuantizeMenu.h"
#include "playback/QuantizeSequence.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>

namespace corvanta::test
{
namespace
{
    // Bounds every wait on the gate and every settle, so a worker that stalls fails the test after
    // ten seconds instead of hanging it.
    constexpr auto boundedWait = std::chrono::seconds (10);

    /** Holds the loader's worker before each step while closed; a step let through passes
        once. Every wait is bounded, so a worker that never comes fails the test. */
    class WorkerGate
    {
    public:
        // Runs on the worker thread. It counts the arrival, counting reads separately, then blocks
        // until the gate is open or a pass is available. A pass is used up only while the gate is
        // closed, so an open gate lets steps run without spending passes. If ten seconds pass with
        // neither, the step goes on anyway without taking a pass.
        void step (PreviewLoader::Step step, const juce::String&)
        {
            std::unique_lock<std::mutex> guard (lock);
            ++arrived;
            if (step == PreviewLoader::Step::read)
                ++readsStarted;
            // Notifies before waiting, so a test thread inside waitForArrivals sees the new count
            // while this worker is still held.
            changed.notify_all();
            // The predicate covers spurious wakeups. The wait releases the lock, so the test
            // thread can call open or letOneStepThrough meanwhile.
            changed.wait_for (guard, boundedWait, [this]
                              { return isOpen || passes > 0; });
            if (! isOpen && passes > 0)
                --passes;
        }

        // Only steps reached after this call are held. A worker already past its wait keeps
        // running, so nobody waits on a close and no notify is needed.
        void close()
        {
            const std::lock_guard<std::mutex> guard (lock);
            isOpen = false;
        }

        // The flag is set under the lock but notified outside it, which releases every held step
        // and every later one until the next close.
        void open()
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                isOpen = true;
            }
            changed.notify_all();
        }

        // Each pass frees exactly one step while the gate stays closed. With one pass, the next
        // step takes it and the step after that waits again.
        void letOneStepThrough()
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                ++passes;
            }
            changed.notify_all();
        }

        int reads()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return readsStarted;
        }

        int arrivals()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return arrived;
        }

        /** Waits until the worker has come to this many steps in all. */
        bool waitForArrivals (int count)
        {
            std::unique_lock<std::mutex> guard (lock);
            return changed.wait_for (guard, boundedWait, [this, count]
                                     { return arrived >= count; });
        }

    private:
        std::mutex lock;
        std::condition_variable changed;
        // Starts open, so loads run unhindered until a test closes the gate.
        bool isOpen = true;
        int passes = 0;
        int arrived = 0;
        int readsStarted = 0;
    };

    /** Notes off every grid, so that each grid moves them its own way. */
    MidiFixture offGridSong (int notes)
    {
        MidiFixture midi;
        auto& track = midi.track (0).tempo (0, 500000);
        // Note n starts at tick 240 + 120n + (37n mod 50), so note 1 is at 397 and note 2 at 504.
        // The varying offset of 0 to 49 ticks keeps starts off any even grid, and pitches cycle
        // through 48 to 71.
        for (int n = 0; n < notes; ++n)
            track.note (1, 48 + n % 24, 100, 240 + n * 120 + (n * 37) % 50, 60);
        return midi;
    }

    // Keeps the sequence's event order and returns the stored timestamps unchanged.
    std::vector<double> noteOnTimes (const juce::MidiMessageSequence& sequence)
    {
        std::vector<double> times;
        for (const auto* event : sequence)
            if (event->message.isNoteOn())
                times.push_back (event->message.getTimeStamp());
        return times;
    }

    // Builds the expected quantised times independently, by reading the file afresh and quantising
    // it with the same grid. An unreadable file gives an empty list.
    std::vector<double> quantizedTimes (const juce::File& file, int gridId)
    {
        juce::MidiFile read;
        if (! midiFileReader::readFile (file, read))
            return {};
        return noteOnTimes (quantize::quantizeForPreview (read, *QuantizeGrid::find (gridId)).sequence);
    }

    /** A library of one small file (previewed at start, the direct path) and two "huge" ones,
        read beside the window behind a gate that the test opens. */
    struct LoadingEditor
    {
        // The three counts differ, so a note count alone shows which file ended up previewed.
        static constexpr int smallNotes = 4, hugeANotes = 300, hugeBNotes = 400;

        // The hook is set before any editor is built, so the loader created with the editor takes
        // it. The lambda forwards each step to this fixture's gate.
        LoadingEditor()
        {
            PreviewLoader::stepHookOfNewLoaders() = [this] (PreviewLoader::Step step, const juce::String& path)
            { gate.step (step, path); };
            small = h.addFile ("alpha.mid");
            hugeA = h.addFile ("huge A.mid", offGridSong (hugeANotes));
            hugeB = h.addFile ("huge B.mid", offGridSong (hugeBNotes));
            h.writeStores();
        }

        // workerFileBytes is lowered only after construction and the first pump. The start-up
        // preview of the small file therefore takes the direct path, while the huge files, which
        // are at least 1000 bytes, go to the worker when clicked later.
        void open()
        {
            h.editor = std::make_unique<CorvantaEditor> (*h.player);
            editor = h.editor.get();
            editor->workerFileBytes = 1000;
            h.pump();
        }

        // The hook is cleared only after the harness has closed the editor, so no loader built
        // later inherits this fixture's gate.
        ~LoadingEditor()
        {
            h.close();
            PreviewLoader::stepHookOfNewLoaders() = nullptr;
        }

        // Returns -1 when the file is not listed.
        int rowOf (const juce::File& file) const
        {
            for (int row = 0; row < h.rows(); ++row)
                if (h.pathOfRow (row) == file.getFullPathName())
                    return row;
            return -1;
        }

        void click (const juce::File& file) { editor->selectAndPreview (rowOf (file)); }

        // With a synchronous notification the combo's handler runs inside this call, so the
        // quantise job starts before pick returns.
        void pick (int quantizeId) { editor->quantizeCombo.setSelectedId (quantizeId, juce::sendNotificationSync); }

        /** Runs the message loop until the loader has handed over or dropped every job. */
        bool settle()
        {
            const auto end = std::chrono::steady_clock::now() + boundedWait;
            while (editor->previewLoader.isBusy() && std::chrono::steady_clock::now() < end)
                h.pump (5);
            h.pump (20);
            return ! editor->previewLoader.isBusy();
        }

        // A failed ASSERT here leaves only this helper, not the calling test. The gate is closed
        // again afterwards, ready for a following startHeld.
        void loadFully (const juce::File& file)
        {
            gate.open();
            click (file);
            ASSERT_TRUE (settle());
            ASSERT_EQ (h.player->loadedFilePath, file.getFullPathName());
            gate.close();
        }

        /** Closes the gate and starts an action; returns once the worker waits at its first step. */
        void startHeld (const std::function<void()>& action)
        {
            gate.close();
            const int before = gate.arrivals();
            action();
            ASSERT_TRUE (gate.waitForArrivals (before + 1));
        }

        juce::String loaded() const { return h.player->loadedFilePath; }

        WorkerGate gate; // outlives the editor, whose worker calls it
        EditorHarness h;
        CorvantaEditor* editor = nullptr;
        juce::File small, hugeA, hugeB;
    };

    // Expected results for one case. handedOver counts worker results that were applied. For
    // example, "a second quantise pick wins" expects 2: one for loading hugeA and one for quantise
    // 4, while the superseded pick of 3 adds none. A small file loads directly and adds nothing.
    struct Expected
    {
        // A pointer to member, so each case names a file of the LoadingEditor built fresh for that
        // case. t.*expected.file resolves it.
        const juce::File LoadingEditor::*file;
        int notes;
        int quantizeId; // 0: the preview as read
        int transpose;
        bool playing;
        int handedOver; // results applied from the worker, stale ones would add to it
    };

    struct SupersedingCase
    {
        const char* name;
        std::function<void (LoadingEditor&)> act;
        Expected expected;
    };

    // Each act leaves the worker held or finished. The test body then opens the gate and settles
    // before checking the result.
    const SupersedingCase supersedingCases[] {
        { "a small row while a huge one loads plays the small one at once",
          [] (LoadingEditor& t)
          {
              t.startHeld ([&t]
                           { t.click (t.hugeA); });
              t.click (t.small);
              EXPECT_EQ (t.loaded(), t.small.getFullPathName());
          },
          { &LoadingEditor::small, LoadingEditor::smallNotes, 0, 0, false, 0 } },
        { "a huge row while another loads plays the later one",
          [] (LoadingEditor& t)
          {
              t.startHeld ([&t]
                           { t.click (t.hugeA); });
              t.click (t.hugeB);
              EXPECT_EQ (t.loaded(), t.small.getFullPathName()) << "the player keeps what it plays until the load is done";
          },
          { &LoadingEditor::hugeB, LoadingEditor::hugeBNotes, 0, 0, false, 1 } },
        { "a small row during a huge load, then another huge row",
          [] (LoadingEditor& t)
          {
              t.startHeld ([&t]
                           { t.click (t.hugeA); });
              t.click (t.small);
              t.click (t.hugeB);
          },
          { &LoadingEditor::hugeB, LoadingEditor::hugeBNotes, 0, 0, false, 1 } },
        { "play during a load plays what is loaded, then the new file",
          [] (LoadingEditor& t)
          {
              t.startHeld ([&t]
                           { t.click (t.hugeA); });
              // Play takes effect at once on the small file still loaded, and the case still
              // expects hugeA playing once its load is handed over.
              t.editor->playButton.triggerClick();
              t.h.pump (20);
              EXPECT_TRUE (t.h.player->isPlaying);
              EXPECT_EQ (t.loaded(), t.small.getFullPathName());
          },
          { &LoadingEditor::hugeA, LoadingEditor::hugeANotes, 0, 0, true, 1 } },
        { "a second quantise pick wins over the first",
          [] (LoadingEditor& t)
          {
              t.loadFully (t.hugeA);
              t.startHeld ([&t]
                           { t.pick (3); });
              t.pick (4);
          },
          { &LoadingEditor::hugeA, LoadingEditor::hugeANotes, 4, 0, false, 2 } },
        { "Off while a quantise runs keeps the file as read",
          [] (LoadingEditor& t)
          {
              t.loadFully (t.hugeA);
              t.startHeld ([&t]
                           { t.pick (3); });
              // Choosing Off supersedes the running quantise without a handover of its own, so
              // only the load of hugeA is counted.
              t.pick (kQuantizeOffId);
          },
          { &LoadingEditor::hugeA, LoadingEditor::hugeANotes, 0, 0, false, 1 } },
        { "a new row while a quantise runs",
          [] (LoadingEditor& t)
          {
              t.loadFully (t.hugeA);
              t.startHeld ([&t]
                           { t.pick (3); });
              t.click (t.small);
          },
          { &LoadingEditor::small, LoadingEditor::smallNotes, 0, 0, false, 1 } },
        { "a transpose while a quantise runs is kept",
          [] (LoadingEditor& t)
          {
              t.loadFully (t.hugeA);
              t.startHeld ([&t]
                           { t.pick (3); });
              // onClick calls the transpose handler directly. The case expects both the transpose
              // of 1 and quantise 3 in the end.
              t.editor->transposeUpButton.onClick();
          },
          { &LoadingEditor::hugeA, LoadingEditor::hugeANotes, 3, 1, false, 2 } },
        { "a quantise picked while the file loads quantises that file",
          [] (LoadingEditor& t)
          {
              t.startHeld ([&t]
                           { t.click (t.hugeB); });
              // The quantise is picked before hugeB arrives, yet the case expects it applied to
              // hugeB: one handover for the load and one for the quantise.
              t.pick (3);
          },
          { &LoadingEditor::hugeB, LoadingEditor::hugeBNotes, 3, 0, false, 2 } },
    };
} // namespace

TEST (PreviewLoadingThreaded, ANewerActionSupersedesARunningOne)
{
    for (const auto& c : supersedingCases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets its own fixture, so hooks, stores, gate counters and handover counts
        // never carry over.
        LoadingEditor t;
        t.open();
        ASSERT_EQ (t.loaded(), t.small.getFullPathName());

        c.act (t);
        t.gate.open();
        ASSERT_TRUE (t.settle());

        const auto& expected = c.expected;
        const auto& file = t.*expected.file;
        auto& editor = *t.editor;
        EXPECT_EQ (t.loaded(), file.getFullPathName());
        EXPECT_EQ (countNoteOns (t.h.player->playbackSequence), expected.notes);
        EXPECT_EQ (countNoteOns (editor.previewSequence), expected.notes);
        EXPECT_EQ (editor.noteViewer.sequence, &editor.previewSequence);
        // Laid out beside the window, the roll's bars are taken over: no paint builds them.
        if (file.getSize() >= editor.workerFileBytes)
            EXPECT_TRUE (editor.noteViewer.hasBarsOf (&editor.previewSequence));
        EXPECT_TRUE (editor.fileLoaded);
        EXPECT_EQ (editor.previewLoader.resultsHandedOver(), expected.handedOver);
        EXPECT_EQ (editor.isQuantized, expected.quantizeId != 0);
        EXPECT_EQ (editor.quantizeCombo.getSelectedId(), expected.quantizeId != 0 ? expected.quantizeId : kQuantizeOffId);
        // A quantised preview must equal a fresh quantise of the file on disk. Otherwise only the
        // first note-on is checked, and it must sit at 0.0.
        if (expected.quantizeId != 0)
            EXPECT_EQ (noteOnTimes (editor.previewSequence), quantizedTimes (file, expected.quantizeId));
        else
            EXPECT_DOUBLE_EQ (noteOnTimes (editor.previewSequence).front(), 0.0);
        EXPECT_EQ (editor.transposeSemitones, expected.transpose);
        EXPECT_EQ (t.h.player->transposeSemitones.load(), expected.transpose);
        EXPECT_EQ (t.h.player->isPlaying.load(), expected.playing);
        EXPECT_EQ (editor.catalogue.selectedFileIndex, t.rowOf (file));
    }
}

TEST (PreviewLoadingThreaded, AStartWithAHugeLastFileShowsTheBrowserAndLoadsBesideIt)
{
    // The constructor's filter run loads the last file, before any setting of the editor's:
    // this one is large enough for the worker as the program ships.
    LoadingEditor t;
    // 80000 notes make the file reach defaultWorkerFileBytes, as checked next. The load starts in
    // the constructor, before open() can lower workerFileBytes.
    const int notes = 80000;
    const auto last = t.h.addFile ("huge last.mid", offGridSong (notes));
    ASSERT_GE (last.getSize(), PreviewLoader::defaultWorkerFileBytes);
    t.h.writeStores();
    const auto stores = t.h.home.storeFolder();
    // Names the huge file as the last selection, so the editor's start-up picks it.
    ASSERT_TRUE (stores.getChildFile ("uistate.json").replaceWithText ("{ \"selectedFilePath\": " + juce::JSON::toString (last.getFullPathName()) + " }"));

    // Closing before open holds the worker at its first step, so the test can inspect the editor
    // while the load is pending.
    t.gate.close();
    t.open();
    ASSERT_TRUE (t.gate.waitForArrivals (1));

    auto& editor = *t.editor;
    // The three fixture files plus the huge one.
    EXPECT_EQ (t.h.rows(), 4);
    EXPECT_EQ (editor.fileList->getSelectedRow(), t.rowOf (last));
    EXPECT_FALSE (editor.fileLoaded);
    EXPECT_FALSE (t.h.player->hasSequence);

    // The filter runs that follow, one that hides the file, and a play press neither start
    // the load again nor drop it, as they would not take a file already loaded away.
    editor.searchBox.setText ("alpha", true);
    editor.playButton.triggerClick();
    t.h.pump (50);
    EXPECT_TRUE (editor.previewLoader.isLoadingPreview());

    t.gate.open();
    ASSERT_TRUE (t.settle());
    EXPECT_EQ (t.loaded(), last.getFullPathName());
    EXPECT_EQ (countNoteOns (editor.previewSequence), notes);
    EXPECT_EQ (editor.noteViewer.sequence, &editor.previewSequence);
    EXPECT_TRUE (editor.noteViewer.hasBarsOf (&editor.previewSequence)) << "the roll builds its bars at its first paint";
    EXPECT_TRUE (t.h.player->isPlaying);
    EXPECT_EQ (editor.previewLoader.resultsHandedOver(), 1);
    // The gate counts read steps, so exactly one read of the file took place.
    EXPECT_EQ (t.gate.reads(), 1) << "the file was read again";
}

TEST (PreviewLoadingThreaded, ClosingDuringALoadWritesTheStoresAndAppliesNothing)
{
    LoadingEditor t;
    t.open();
    t.startHeld ([&t]
                 { t.click (t.hugeB); });

    // The worker is inside a step when the editor goes: it finishes that step and stops.
    std::thread opener ([&t]
                        {
                            std::this_thread::sleep_for (std::chrono::milliseconds (200));
                            t.gate.open(); });
    t.h.close();
    opener.join();

    EXPECT_EQ (t.loaded(), t.small.getFullPathName());
    const auto stores = t.h.home.storeFolder();
    const auto ui = juce::JSON::parse (stores.getChildFile ("uistate.json").loadFileAsString());
    // Both stores record hugeB as selected even though it never reached the player.
    EXPECT_EQ (ui["selectedFilePath"].toString(), t.hugeB.getFullPathName());
    const auto libraries = juce::JSON::parse (stores.getChildFile ("libraries.json").loadFileAsString());
    EXPECT_EQ (libraries["selectedFilePath"].toString(), t.hugeB.getFullPathName());
    const auto cache = juce::JSON::parse (stores.getChildFile ("filecache.json").loadFileAsString());
    // The file cache still lists all three library files.
    EXPECT_EQ (cache["files"].size(), 3);
}

//==============================================================================
namespace
{
    struct BadInputCase
    {
        const char* name;
        bool afterTheRead; // the file is spoilt once the worker has read it, else just before
        std::function<void (const juce::File&)> spoil;
        int notes; // the preview's notes afterwards
        bool loaded; // the file became the player's
    };

    // A file spoilt before the read keeps the previous preview, and junk that does not parse gives
    // an empty preview that still loads. A file spoilt after the read keeps the bytes already
    // read, so all 400 notes of hugeB remain.
    const BadInputCase badInputCases[] {
        { "vanishes before the read", false, [] (const juce::File& f)
          { f.deleteFile(); },
          LoadingEditor::smallNotes,
          false },
        { "does not parse", false, [] (const juce::File& f)
          {
              // 2000 zero bytes, since the true argument zero-fills the block.
              const juce::MemoryBlock junk (2000, true);
              writeBytes (f, junk.getData(), junk.getSize());
          },
          0,
          true },
        { "vanishes after the read", true, [] (const juce::File& f)
          { f.deleteFile(); },
          LoadingEditor::hugeBNotes,
          true },
        { "shrinks after the read", true, [] (const juce::File& f)
          { MidiFixture::writeMelody (f, { 60 }); },
          LoadingEditor::hugeBNotes,
          true },
    };
} // namespace

TEST (PreviewLoadingThreaded, AFileSpoiltAroundTheWorkersReadEndsAsOnTheDirectPath)
{
    for (const auto& c : badInputCases)
    {
        SCOPED_TRACE (c.name);
        LoadingEditor t;
        t.open();
        t.startHeld ([&t]
                     { t.click (t.hugeB); });
        if (c.afterTheRead)
        {
            // One pass lets the held read step finish, and waiting for a second arrival makes sure
            // the read is over before the file is spoilt.
            t.gate.letOneStepThrough();
            ASSERT_TRUE (t.gate.waitForArrivals (2));
        }
        c.spoil (t.hugeB);
        t.gate.open();
        ASSERT_TRUE (t.settle());

        auto& editor = *t.editor;
        EXPECT_EQ (t.loaded(), (c.loaded ? t.hugeB : t.small).getFullPathName());
        EXPECT_EQ (countNoteOns (editor.previewSequence), c.notes);
        EXPECT_EQ (countNoteOns (t.h.player->playbackSequence), c.notes);
        EXPECT_EQ (editor.noteViewer.sequence, &editor.previewSequence);
        EXPECT_TRUE (editor.fileLoaded);
        // In every case hugeB goes to the front of recently played, whether or not it loaded.
        EXPECT_EQ (editor.catalogue.recentlyPlayed.front(), t.hugeB.getFullPathName());
    }
}

TEST (PreviewLoadingThreaded, AQuantiseOfAFileGoneMeanwhileChangesNothing)
{
    LoadingEditor t;
    t.open();
    t.loadFully (t.hugeB);
    t.startHeld ([&t]
                 { t.pick (3); });
    // The file is deleted while the quantise job is held at its first step.
    ASSERT_TRUE (t.hugeB.deleteFile());
    t.gate.open();
    ASSERT_TRUE (t.settle());

    // The quantise is dropped: the combo keeps 3, but the preview keeps all of hugeB's notes
    // unquantised, starting at 0.0, and hugeB stays loaded.
    EXPECT_FALSE (t.editor->isQuantized);
    EXPECT_EQ (t.editor->quantizeCombo.getSelectedId(), 3);
    EXPECT_EQ (countNoteOns (t.editor->previewSequence), LoadingEditor::hugeBNotes);
    EXPECT_DOUBLE_EQ (noteOnTimes (t.editor->previewSequence).front(), 0.0);
    EXPECT_EQ (t.loaded(), t.hugeB.getFullPathName());
}
} // namespace corvanta::test
