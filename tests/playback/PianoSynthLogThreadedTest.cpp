/*
 * Tests the piano's diagnostic log across threads. Lines queued on an audio thread and on the
 * message thread must come out in call order. A standard error that blocks must neither block the
 * audio thread nor lose lines. A process whose standard error is broken or stuck must still exit.
 * Lines wait in PianoSynthLog's queue until a flush writes them to std::cerr, so the tests flush
 * before reading or swapping std::cerr's buffer. GatedText plays the stalled terminal.
 */
#include "AudioProbe.h"
#include "analysis/StandardStreamRoute.h"
#include "playback/PianoSynthesizer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <future>
#include <regex>
#include <thread>

namespace corvanta::test
{
namespace
{
    const juce::File systemSoundFont ("/usr/share/sounds/sf2/TimGM6mb.sf2");

    // The level line depends on a block count shared by the whole process, so it is removed before
    // lines are compared.
    std::vector<std::string> withoutLevelLines (std::vector<std::string> lines)
    {
        lines.erase (std::remove_if (lines.begin(), lines.end(), [] (const std::string& line)
                                     { return line.rfind ("[PianoSynth] Audio output level: ", 0) == 0; }),
                     lines.end());
        return lines;
    }

    /** Standard error on a terminal that stops taking text until it is opened. */
    class GatedText : public std::stringbuf
    {
    public:
        void open()
        {
            // Setting the flag under the lock keeps it from racing a writer that is about to wait.
            const std::lock_guard<std::mutex> lock (mutex);
            isOpen = true;
            opened.notify_all();
        }

    protected:
        // Both the bulk path and the single-character path wait, so no write gets past the gate.
        std::streamsize xsputn (const char* text, std::streamsize count) override
        {
            waitUntilOpen();
            return std::stringbuf::xsputn (text, count);
        }

        int_type overflow (int_type c) override
        {
            waitUntilOpen();
            return std::stringbuf::overflow (c);
        }

    private:
        void waitUntilOpen()
        {
            std::unique_lock<std::mutex> lock (mutex);
            // The predicate guards against spurious wakeups.
            opened.wait (lock, [this]
                         { return isOpen; });
        }

        std::mutex mutex;
        std::condition_variable opened;
        bool isOpen = false;
    };
} // namespace

TEST (PianoSynthLogThreaded, AudioAndMessageThreadLinesKeepTheirOrder)
{
    CerrCapture log;
    PianoSynthesizer piano;
    piano.prepareToPlay (44100.0, 128);
    piano.loadSoundFontFrom (systemSoundFont, {});
    ASSERT_TRUE (piano.hasSoundFont());
    // Lines already written while loading are skipped.
    const auto before = log.lines().size();

    // Each round's block is queued on an audio thread, then the message thread prepares the
    // piano: its line must follow the block's lines, however late the writer gets to them.
    std::vector<std::string> expected;
    for (int round = 0; round < 40; ++round)
    {
        const int key = 40 + round;
        // The join before prepareToPlay makes sure the block's lines are queued before the message
        // thread's lines.
        std::thread audio ([&]
                           {
                               juce::AudioBuffer<float> buffer (2, 128);
                               buffer.clear();
                               auto midi = midiOf ({ juce::MidiMessage::noteOn (1, key, (juce::uint8) 90) });
                               piano.processBlock (buffer, midi); });
        audio.join();
        piano.prepareToPlay (44100.0, 128);

        // The call number counts across the whole process, so this entry is checked with the
        // pattern below, and each number must be larger than the one before.
        expected.push_back ("processBlock");
        expected.push_back ("[PianoSynth] NoteOn: note=" + std::to_string (key) + " vel=90");
        expected.push_back ("[PianoSynth] prepareToPlay called with sampleRate=44100 bufferSize=128");
        expected.push_back ("[PianoSynth] Setting TSF output to sampleRate=44100");
    }

    auto lines = log.lines();
    lines.erase (lines.begin(), lines.begin() + (long) before);
    lines = withoutLevelLines (lines);
    ASSERT_EQ (lines.size(), expected.size());

    const std::regex call (R"(\[PianoSynth\] processBlock call #([0-9]+) with 1 MIDI messages)");
    long long previousCall = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        SCOPED_TRACE (i);
        std::smatch match;
        if (expected[i] == "processBlock")
        {
            ASSERT_TRUE (std::regex_match (lines[i], match, call)) << lines[i];
            EXPECT_GT (std::stoll (match[1]), previousCall);
            previousCall = std::stoll (match[1]);
        }
        else
        {
            EXPECT_EQ (lines[i], expected[i]);
        }
    }
}

TEST (PianoSynthLogThreaded, AStalledStandardErrorNeverStallsTheAudioThreadAndLosesNoLine)
{
    CerrCapture quiet;
    PianoSynthesizer piano;
    piano.prepareToPlay (44100.0, 64);
    piano.loadSoundFontFrom (systemSoundFont, {});
    ASSERT_TRUE (piano.hasSoundFont());
    // The loading lines must reach the capture before std::cerr is pointed at the gated terminal.
    PianoSynthLog::instance().flush();

    GatedText terminal;
    auto* previous = std::cerr.rdbuf (&terminal);

    // Each block writes three lines: the call line, a NoteOn and a NoteOff.
    constexpr int blocks = 1500; // 4500 lines, within the queue
    auto audio = std::async (std::launch::async, [&]
                             {
                                 juce::AudioBuffer<float> buffer (2, 64);
                                 for (int block = 0; block < blocks; ++block)
                                 {
                                     buffer.clear();
                                     auto midi = midiOf ({ juce::MidiMessage::noteOn (1, 30 + block % 60, (juce::uint8) 100),
                                                           juce::MidiMessage::noteOff (1, 30 + block % 60) });
                                     piano.processBlock (buffer, midi);
                                 } });

    // If writing to the stalled terminal blocked the audio thread, this wait times out. Opening
    // the gate afterwards lets the thread finish either way, so the test cannot hang.
    const bool finished = audio.wait_for (std::chrono::seconds (60)) == std::future_status::ready;
    terminal.open();
    audio.wait();
    PianoSynthLog::instance().flush();
    // The original buffer is restored before terminal is destroyed.
    std::cerr.rdbuf (previous);

    EXPECT_TRUE (finished) << "the audio thread waited for standard error";
    EXPECT_EQ (PianoSynthLog::instance().getDroppedLineCount(), 0);

    std::istringstream in (terminal.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    lines = withoutLevelLines (lines);

    ASSERT_EQ (lines.size(), 3u * blocks);
    for (int block = 0; block < blocks; block += 250)
    {
        SCOPED_TRACE (block);
        const auto key = std::to_string (30 + block % 60);
        EXPECT_EQ (lines[3 * (size_t) block + 1], "[PianoSynth] NoteOn: note=" + key + " vel=100");
        EXPECT_EQ (lines[3 * (size_t) block + 2], "[PianoSynth] NoteOff: note=" + key);
    }
}

// Each case in a process of its own, set up as the program is (SIGPIPE ignored, std::cerr
// through the diagnostic writer), with standard error gone, stuck or kept up with: neither the
// audio thread's lines nor this thread's wait on it, and the process ends within a few
// seconds. An alarm ends one that hangs.
TEST (PianoSynthLogThreaded, StandardErrorGoneOrStuckHoldsNeitherThePianoNorTheExit)
{
    // The threadsafe style runs each child as a fresh execution of the test binary, which is
    // needed here because the parent already has threads.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    struct Case
    {
        const char* what;
        std::function<void()> pointStandardErrorAway;
        const char* expectedText;
    };
    // dup2 makes the descriptor standard error, and the original copy is closed.
    const auto ontoStandardError = [] (int descriptor)
    {
        ::dup2 (descriptor, STDERR_FILENO);
        ::close (descriptor);
    };
    const Case cases[] = {
        { "a pipe whose reader left", [&]
          {
              int ends[2];
              // If pipe fails, standard error is left as it was.
              if (::pipe (ends) == 0)
              {
                  ::close (ends[0]);
                  ontoStandardError (ends[1]);
              } },
          "" },
        { "closed", []
          { ::close (STDERR_FILENO); },
          "" },
        { "a full disk", [&]
          { ontoStandardError (::open ("/dev/full", O_WRONLY)); },
          "" },
        { "a pipe never read", [&]
          {
              int ends[2];
              if (::pipe (ends) == 0)
              {
                  ::fcntl (ends[1], F_SETPIPE_SZ, 4096);
                  // The pipe is shrunk to 4096 bytes, so it fills after a few lines and every
                  // further write would block.
                  ontoStandardError (ends[1]); // the read end stays open
              } },
          "" },
        { "a reader that keeps up", [] {}, "\\[PianoSynth\\] line 0\n(.|\n)*\\[PianoSynth\\] line 19999\n" },
    };

    // An empty expected text matches any output. The last case must show the first and last of the
    // 20000 written lines.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EXIT (
            {
                ::alarm (60);
                std::signal (SIGPIPE, SIG_IGN);
                c.pointStandardErrorAway();
                routeStandardStreamsToDiagnosticWriter();

                auto& log = PianoSynthLog::instance();
                for (int i = 0; i < 20000; ++i)
                {
                    // Each round queues a NoteOn line and a numbered line, 40000 lines in all.
                    log.noteOn (40 + i % 40, 100);
                    log.writeLine ("line " + std::to_string (i));
                }
                std::exit (0);
            },
            testing::ExitedWithCode (0),
            c.expectedText);
    }
}
} // namespace corvanta::test
