/*
 * Stress tests that render blocks on a separate audio thread while the test thread changes the
 * player, the preview volume and drum mode, and writes its own lines to the piano log. The first
 * test checks that the output stays finite and below a peak of 8 over at least 200 blocks. The
 * second runs 5000 blocks, then parses every captured log line: each must match one of three
 * forms, the message thread's lines must keep their order, and processBlock call numbers must
 * strictly increase.
 */
#include "AudioProbe.h"
#include "PlayerHarness.h"
#include "playback/AudioCallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <thread>

namespace corvanta::test
{
namespace
{
    /** The window's audio side on the system SoundFont, prepared for blocks of blockSize. */
    struct CallbackRig
    {
        // The tests render blocks of the same size they pass here: 128 in the first, 64 in the
        // second.
        CallbackRig (int blockSize, std::uint32_t drumSeed)
            : drums (drumSeed)
        {
            player.prepareToPlay (44100.0, blockSize);
            piano.prepareToPlay (44100.0, blockSize);
            drums.prepareToPlay (44100.0);
            piano.loadSoundFontFrom (juce::File ("/usr/share/sounds/sf2/TimGM6mb.sf2"), {});
            callback.processor = &player;
            callback.pianoSynth = &piano;
            callback.drumSynth = &drums;
        }

        TessaroDetector::TessaroPlugin player;
        PianoSynthesizer piano;
        DrumSynthesizer drums;
        AudioCallback callback;
    };
} // namespace

// The preview setters and the editor's player calls on the message thread while the audio
// thread renders. Run under ThreadSanitizer in CI; on its own it checks the output stays
// finite and bounded throughout.
TEST (AudioCallbackThreaded, PreviewSettersAndPlayerCallsDuringBlocks)
{
    CerrCapture log;
    CallbackRig rig (128, 3);
    auto& player = rig.player;
    auto& callback = rig.callback;

    const auto setVolume = callback.makeVolumeSetter();
    const auto setDrumMode = callback.makeDrumModeSetter();

    std::atomic<bool> done { false };
    // finite, peak and blocks are written only by the audio thread and read after join, which
    // orders them; done is atomic because both threads use it.
    bool finite = true;
    float peak = 0.0f;
    int blocks = 0;

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> output (2, 128);
                           // At least 200 blocks are rendered even if the 60 rounds finish first.
                           while (! done.load() || blocks < 200)
                           {
                               callback.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), 2, 128, {});
                               finite = finite && allFinite (output);
                               peak = std::max (peak, peakOf (output));
                               ++blocks;
                           } });

    for (int round = 0; round < 60; ++round)
    {
        juce::MidiMessageSequence sequence;
        for (int i = 0; i < 8; ++i)
            addNote (sequence, 1 + i, 36 + (round * 7 + i * 5) % 40, 100, i * 0.01, i * 0.01 + 0.05);

        player.loadPlaybackSequence (sequence, 0.2, 120.0, "/music/round.mid");
        player.resetPlayback();
        // Rounds 4, 9, 14 and so on stop playback.
        player.isPlaying = round % 5 != 4;
        setDrumMode (round % 2 == 0);
        // round % 11 gives volumes from −0.1 to 1.15, so both clamps are hit.
        setVolume ((float) (round % 11) / 8.0f - 0.1f);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    done = true;
    audio.join();

    EXPECT_TRUE (finite);
    EXPECT_LT (peak, 8.0f);
    EXPECT_GE (blocks, 200);
}

// Thousands of blocks on the piano and the drums while the message thread does all it may:
// loads, restarts, seeks, settings, the timer's copy of the held notes, the preview's emptying
// of the pending output, and lines of its own in the piano's log. Every line comes out whole,
// the message thread's in their order, the blocks' numbered in theirs.
TEST (AudioCallbackThreaded, ThousandsOfBlocksBesideMessageThreadTraffic)
{
    CerrCapture log;
    CallbackRig rig (64, 5);
    ASSERT_TRUE (rig.piano.hasSoundFont());
    auto& player = rig.player;
    auto& callback = rig.callback;
    const auto setVolume = callback.makeVolumeSetter();
    const auto setDrumMode = callback.makeDrumModeSetter();
    // Lines already logged, such as those from loading and preparing, are skipped when checking.
    const auto before = log.lines().size();

    constexpr int blocks = 5000;
    std::atomic<int> blocksDone { 0 };
    bool finite = true;

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> output (2, 64);
                           for (int block = 0; block < blocks; ++block)
                           {
                               callback.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), 2, 64, {});
                               finite = finite && allFinite (output);
                               ++blocksDone;
                           } });

    juce::Random random (11);
    int messageLines = 0;
    std::vector<int> copiedNotes;

    // The test thread cycles through nine actions until the audio thread has finished all 5000
    // blocks.
    for (int i = 0; blocksDone.load() < blocks; ++i)
    {
        switch (i % 9)
        {
            case 0:
            {
                juce::MidiMessageSequence sequence;
                for (int n = 0; n < 40; ++n)
                {
                    const double on = random.nextDouble() * 0.25;
                    addNote (sequence, 1 + random.nextInt (16), 24 + random.nextInt (80), 1 + random.nextInt (127), on, on + 0.02);
                }
                player.loadPlaybackSequence (sequence, 0.25, 120.0, "/music/" + juce::String (i) + ".mid");
                break;
            }
            case 1:
                player.resetPlayback();
                player.isPlaying = random.nextInt (6) != 0;
                break;
            case 2:
                player.needsAllNotesOff = true;
                player.seekToFraction (random.nextDouble());
                break;
            case 3:
                // The range's end is exclusive: transposition from −24 to 24 semitones.
                player.transposeSemitones = random.nextInt ({ -24, 25 });
                player.velocityScale = random.nextFloat() * 2.0f;
                break;
            case 4:
            {
                copiedNotes.clear();
                // The held notes are copied under the player's lock, as the editor's timer would
                // do.
                const std::lock_guard<std::mutex> lock (player.activeNotesLock);
                for (const auto& note : player.activeNotes)
                    copiedNotes.push_back (note.playedNote);
                break;
            }
            case 5:
            {
                const std::lock_guard<std::mutex> lock (player.pendingOutputLock);
                player.pendingOutput.clear();
                break;
            }
            case 6:
                setDrumMode (random.nextInt (4) == 0);
                setVolume (random.nextFloat());
                break;
            case 7:
                // Numbered so their order can be checked after the run.
                PianoSynthLog::instance().writeLine ("message line " + std::to_string (messageLines++));
                break;
            default:
                std::this_thread::sleep_for (std::chrono::microseconds (100));
                break;
        }
    }

    audio.join();
    EXPECT_TRUE (finite);

    auto lines = log.lines();
    lines.erase (lines.begin(), lines.begin() + (long) before);

    // A processBlock line must report at least one MIDI message; one reporting 0 counts as
    // malformed.
    const std::regex call (R"(\[PianoSynth\] processBlock call #([0-9]+) with [1-9][0-9]* MIDI messages)");
    const std::regex note (R"(\[PianoSynth\] (NoteOn: note=[0-9]+ vel=[0-9]+|NoteOff: note=[0-9]+|Audio output level: [0-9.e-]+))");
    const std::regex own (R"(\[PianoSynth\] message line ([0-9]+))");

    int nextMessageLine = 0, malformed = 0, noteLines = 0;
    // Starting at 0 means the first call number must be at least 1.
    long long previousCall = 0;
    for (const auto& line : lines)
    {
        std::smatch match;
        // Any line that matches none of the three forms, such as one torn apart by another
        // thread's write, counts as malformed.
        if (std::regex_match (line, match, own))
            malformed += std::stoi (match[1]) == nextMessageLine++ ? 0 : 1;
        else if (std::regex_match (line, match, call))
        {
            malformed += std::stoll (match[1]) > previousCall ? 0 : 1;
            previousCall = std::stoll (match[1]);
        }
        else if (std::regex_match (line, note))
            ++noteLines;
        else
            ++malformed;
    }

    EXPECT_EQ (malformed, 0);
    EXPECT_EQ (nextMessageLine, messageLines);
    EXPECT_GT (noteLines, 0);
    // The log must have lost no lines under this load.
    EXPECT_EQ (PianoSynthLog::instance().getDroppedLineCount(), 0);
}
} // namespace corvanta::test
