/*
 * Runs TessaroPlugin with processBlock on its own thread while this thread makes the calls the
 * editor makes, under a clock replaced through setClock. The first test issues 20000 loads,
 * installs, resets, seeks, parameter changes, reads and stops against a looping audio thread,
 * checks every emitted message and the state it reads, and ends with a stop and all-notes-off that
 * must leave nothing held. The second holds each of the player's three mutexes in turn while 200
 * blocks run on another thread, and checks that the blocks finish and what note-ons they give.
 */
#include "PlayerHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

using corvanta::test::addNote;

namespace
{
// 200 notes with a random channel, pitch and velocity 1 to 127, all starting in the first 0.2 s
// and lasting under 0.05 s, plus one controller: 401 events, the same for a given seed.
juce::MidiMessageSequence denseSequence (int seed)
{
    juce::MidiMessageSequence seq;
    juce::Random random (seed);

    for (int i = 0; i < 200; ++i)
    {
        const double on = random.nextDouble() * 0.2;
        addNote (seq, 1 + random.nextInt (16), random.nextInt (128), 1 + random.nextInt (127), on, on + random.nextDouble() * 0.05);
    }

    seq.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 0.0);
    return seq;
}

// Counted on the audio thread only and read after it is joined, so plain ints are enough.
struct AudioThreadFindings
{
    int blocks = 0;
    int noteOns = 0;
    int malformed = 0;
};
} // namespace

// The editor's calls on the message thread against a running audio thread. Run under
// ThreadSanitizer in CI; on its own it checks that every event stays well formed and that the
// final all-notes-off leaves nothing held.
TEST (TessaroPluginThreaded, MessageThreadCallsDuringAudioBlocks)
{
    TessaroDetector::TessaroPlugin player;

    // A clock that moves a millisecond per reading, so the passes loop whatever the scheduling.
    std::atomic<juce::int64> ticks { 0 };
    player.setClock ([&ticks]
                     { return (double) ticks.fetch_add (1) / 1000.0; });
    player.prepareToPlay (44100.0, 64);

    // The empty third sequence makes some loads leave nothing to play.
    const juce::MidiMessageSequence sequences[] = { denseSequence (1), denseSequence (2), {} };

    std::atomic<bool> stop { false };
    std::atomic<int> blocksDone { 0 };
    AudioThreadFindings findings;

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 64);

        while (! stop.load())
        {
            juce::MidiBuffer midi;
            player.processBlock (buffer, midi);

            for (const auto metadata : midi)
            {
                const auto m = metadata.getMessage();
                // Well formed means at sample 0, three bytes long, and for a note-on a velocity of
                // at least 1 and a pitch within 127.
                const bool wellFormed = metadata.samplePosition == 0 && m.getRawDataSize() == 3
                                     && (! m.isNoteOn() || (m.getVelocity() >= 1 && m.getNoteNumber() <= 127));
                findings.malformed += wellFormed ? 0 : 1;
                findings.noteOns += m.isNoteOn() ? 1 : 0;
            }

            ++findings.blocks;
            ++blocksDone;
            std::this_thread::yield();
        } });

    // Calls start only once the audio thread has finished a block, so they overlap a running loop.
    while (blocksDone.load() == 0)
        std::this_thread::yield();

    juce::Random random (7);
    int outOfRange = 0;
    int mostEvents = 0;

    for (int i = 0; i < 20000; ++i)
    {
        // The eight cases cycle in turn: case 0 alternates between install (i a multiple of 16)
        // and load, and the last case stops with a request a quarter of the time.
        switch (i % 8)
        {
            case 0:
                if (i % 16 == 0)
                {
                    // The editor's path for a large file: the copy made beforehand, swapped in.
                    auto prepared = TessaroDetector::TessaroPlugin::prepareSequence (sequences[random.nextInt (3)]);
                    // The replaced sequence is handed back and its size counts toward mostEvents.
                    const auto previous = player.installSequence (std::move (prepared), 0.25, 120.0, "/music/" + juce::String (i) + ".mid");
                    mostEvents = juce::jmax (mostEvents, previous.getNumEvents());
                }
                else
                {
                    player.loadPlaybackSequence (sequences[random.nextInt (3)], 0.25, 120.0, "/music/" + juce::String (i) + ".mid");
                }
                break;
            case 1:
                player.isPlaying = true;
                player.resetPlayback();
                break;
            case 2:
                player.needsAllNotesOff = true;
                player.seekToFraction (random.nextDouble());
                break;
            case 3:
                // Range { -24, 25 } gives transposes from -24 to 24.
                player.transposeSemitones = random.nextInt ({ -24, 25 });
                break;
            case 4:
                // Scales from 0 to 2.
                player.velocityScale = random.nextFloat() * 2.0f;
                break;
            case 5:
            {
                // What the editor timer does with the held notes.
                const std::lock_guard<std::mutex> lock (player.activeNotesLock);

                for (const auto& note : player.activeNotes)
                    outOfRange += juce::isPositiveAndBelow (note.playedNote, 128) ? 0 : 1;

                break;
            }
            case 6:
            {
                // The message thread is the sequence's only writer, so it reads it without a lock.
                const double position = player.playbackPosition.load();
                outOfRange += (position >= 0.0 && position <= 1.0) ? 0 : 1;
                mostEvents = juce::jmax (mostEvents, player.playbackSequence.getNumEvents());
                break;
            }
            default:
                if (random.nextInt (4) == 0)
                {
                    player.needsAllNotesOff = true;
                    player.isPlaying = false;
                }
                break;
        }

        if (i % 16 == 0)
            std::this_thread::yield();
    }

    // The final stop and request, then two more blocks: the first may already have been running
    // when they were set, so the second runs wholly after.
    player.isPlaying = false;
    player.needsAllNotesOff = true;
    const int before = blocksDone.load();

    while (blocksDone.load() < before + 2)
        std::this_thread::yield();

    stop = true;
    audio.join();

    EXPECT_GT (findings.blocks, 0);
    EXPECT_GT (findings.noteOns, 0);
    EXPECT_EQ (findings.malformed, 0);
    EXPECT_EQ (outOfRange, 0);
    EXPECT_GE (mostEvents, 401); // 400 notes and a controller, with any links the load adds

    const std::lock_guard<std::mutex> lock (player.activeNotesLock);
    // The request must have released every held note.
    EXPECT_TRUE (player.activeNotes.empty());
}

// Whichever lock the message thread holds, and however long, the audio thread's blocks go on;
// what fell due meanwhile comes out once the lock is free.
TEST (TessaroPluginThreaded, BlocksNeverWaitForALockTheMessageThreadHolds)
{
    TessaroDetector::TessaroPlugin player;
    // The clock is an atomic the block thread advances by 1 ms before each block, so time stands
    // still while no block runs.
    std::atomic<double> now { 0.0 };
    player.setClock ([&now]
                     { return now.load(); });

    juce::MidiMessageSequence sequence;
    // 100 notes 10 ms apart across the first 1 s of the 2 s sequence, so any run of blocks has
    // notes falling due.
    for (int i = 0; i < 100; ++i)
        addNote (sequence, 1, 40 + i % 40, 100, i * 0.01, i * 0.01 + 0.005);
    player.loadPlaybackSequence (sequence, 2.0, 120.0, "/music/held.mid");
    player.resetPlayback();
    player.isPlaying = true;

    // Starts the given number of blocks on another thread and returns a future of the note-ons
    // they emitted.
    const auto runBlocks = [&player, &now] (int blocks)
    {
        return std::async (std::launch::async, [&player, &now, blocks]
                           {
                               int noteOns = 0;
                               juce::AudioBuffer<float> buffer (2, 64);
                               for (int block = 0; block < blocks; ++block)
                               {
                                   juce::MidiBuffer midi;
                                   now = now.load() + 0.001;
                                   player.processBlock (buffer, midi);
                                   for (const auto metadata : midi)
                                       noteOns += metadata.getMessage().isNoteOn() ? 1 : 0;
                               }
                               return noteOns; });
    };

    struct Case
    {
        const char* name;
        std::mutex& lock;
        bool blocksEmitNotes;
    };

    // Each case names a lock and whether blocks run while it is held still send note-ons: with
    // sequenceLock or activeNotesLock held they send none, with pendingOutputLock held they do.
    const Case cases[] = { { "sequenceLock", player.sequenceLock, false },
                           { "activeNotesLock", player.activeNotesLock, false },
                           { "pendingOutputLock", player.pendingOutputLock, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a reset with a request pending.
        player.needsAllNotesOff = true;
        player.resetPlayback();

        int heldNoteOns = 0;
        {
            const std::lock_guard<std::mutex> held (c.lock);
            auto blocks = runBlocks (200);
            ASSERT_EQ (blocks.wait_for (std::chrono::seconds (60)), std::future_status::ready) << "a block waited for the lock";
            heldNoteOns = blocks.get();
        }

        EXPECT_EQ (heldNoteOns > 0, c.blocksEmitNotes);
        // Once the lock is free, what fell due comes out, so the held and later blocks together
        // send some note-on.
        EXPECT_GT (runBlocks (10).get() + heldNoteOns, 0);
    }
}
