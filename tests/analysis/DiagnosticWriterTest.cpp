#include "analysis/DiagnosticWriter.h"
#include "analysis/DiagnosticStream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace corvanta
{
namespace
{
    /** A temporary file the writer writes to, read back once the writer is gone. */
    class SinkFile
    {
    public:
        SinkFile()
        {
            char name[] = "/tmp/corvanta-diagnostics-XXXXXX";
            descriptor = ::mkstemp (name);
            path = name;
        }

        ~SinkFile()
        {
            ::close (descriptor);
            ::unlink (path.c_str());
        }

        std::string text() const
        {
            std::string all;
            char chunk[65536];
            for (off_t at = 0;;)
            {
                const auto n = ::pread (descriptor, chunk, sizeof (chunk), at);
                if (n <= 0)
                    return all;
                all.append (chunk, (size_t) n);
                at += n;
            }
        }

        int descriptor = -1;
        std::string path;
    };

    std::vector<std::string> splitLines (const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in (text);
        for (std::string line; std::getline (in, line);)
            lines.push_back (line);
        return lines;
    }

    std::optional<long> leftOutCount (const std::string& line)
    {
        static const std::string prefix = "[DIAGNOSTICS] ", suffix = " lines left out: standard error fell behind";
        if (line.rfind (prefix, 0) != 0 || line.size() <= prefix.size() + suffix.size()
            || line.compare (line.size() - suffix.size(), suffix.size(), suffix) != 0)
            return std::nullopt;
        return std::stol (line.substr (prefix.size(), line.size() - prefix.size() - suffix.size()));
    }

    /** Runs work on a thread of its own and waits for it at most limit: past it the test fails
        and the thread is left to run on, so a wait that never ends fails fast instead of
        hanging the binary. work must own everything it touches. */
    template <typename Work>
    auto finishedWithin (std::chrono::seconds limit, Work work) -> std::optional<decltype (work())>
    {
        auto task = std::make_shared<std::packaged_task<decltype (work())()>> (std::move (work));
        auto result = task->get_future();
        std::thread ([task]
                     { (*task)(); })
            .detach();
        if (result.wait_for (limit) != std::future_status::ready)
            return std::nullopt;
        return result.get();
    }

    // A filter run's lines at 100,000 records, names as long as sample packs give them.
    std::string filterRunLines (int run)
    {
        std::string text;
        for (int i = 0; i < 100000; ++i)
            text += "[FILTER DEBUG] Included: Deep House Chord Progression " + std::to_string (run) + "_Am_124bpm_" + std::to_string (i) + ".mid chords=1 notes=0\n";
        return text;
    }
} // namespace

// Each thread's writes are made under one lock that also records their order, so the
// expected text is the order in which they were queued.
TEST (DiagnosticWriter, WritesEveryLineInTheOrderQueuedFromAnyThread)
{
    struct Case
    {
        const char* what;
        int threads, writesPerThread, linesPerWrite;
    };
    const Case cases[] = {
        { "one thread, one line at a time", 1, 20000, 1 },
        { "four threads, one line at a time", 4, 5000, 1 },
        { "four threads, blocks of lines", 4, 500, 40 },
    };

    for (const auto& c : cases)
    {
        SinkFile sink;
        std::string expected;
        {
            DiagnosticWriter writer (sink.descriptor, DiagnosticWriter::standardErrorCapacity);
            std::mutex order;
            std::vector<std::thread> threads;
            for (int t = 0; t < c.threads; ++t)
                threads.emplace_back ([&, t]
                                      {
                                          for (int w = 0; w < c.writesPerThread; ++w)
                                          {
                                              std::string block;
                                              for (int l = 0; l < c.linesPerWrite; ++l)
                                                  block += "[ANALYSIS DEBUG] thread " + std::to_string (t) + " write " + std::to_string (w) + " line " + std::to_string (l) + "\n";
                                              const std::lock_guard<std::mutex> guard (order);
                                              expected += block;
                                              EXPECT_TRUE (writer.write (block));
                                          } });
            for (auto& t : threads)
                t.join();
            EXPECT_EQ (writer.getLeftOutLineCount(), 0) << c.what;
        } // destroying the writer writes out what it holds

        const auto text = sink.text();
        EXPECT_EQ (text.size(), expected.size()) << c.what;
        EXPECT_TRUE (text == expected) << c.what;
    }
}

// Filter runs at 100,000 records, each as large as the analysis makes them: a sink that keeps
// up gets all of them. Three runs together are more than the buffer holds, so each waits for
// the sink before the next: how fast the writer's thread is scheduled must not decide.
TEST (DiagnosticWriter, AFastSinkGetsEveryLineOfLargeFilterRuns)
{
    SinkFile sink;
    std::string expected;
    {
        DiagnosticWriter writer (sink.descriptor, DiagnosticWriter::standardErrorCapacity);
        for (int run = 0; run < 3; ++run)
        {
            const auto lines = filterRunLines (run);
            EXPECT_TRUE (writer.write (lines)) << "run " << run;
            expected += lines;
            EXPECT_TRUE (writer.waitUntilWritten (std::chrono::seconds (30))) << "run " << run;
        }
        EXPECT_EQ (writer.getLeftOutLineCount(), 0);
        EXPECT_EQ (sink.text().size(), expected.size());
    }
    EXPECT_TRUE (sink.text() == expected);
}

// Nobody reads the pipe while the runs are queued, so the writer is stuck in its first write
// and the buffer fills. The submitting thread must still get through, every written line
// must be whole, each run must lose only a tail, and the counted lines must say how many
// were lost, each before the next line that follows a gap.
TEST (DiagnosticWriter, ASlowReaderCostsWholeTailsOfRunsAndCountedLinesNotWaiting)
{
    int ends[2];
    ASSERT_EQ (::pipe2 (ends, O_CLOEXEC), 0);
    ::fcntl (ends[1], F_SETPIPE_SZ, 4096);

    constexpr int runs = 300, linesPerRun = 60, linesPerBlock = 12;
    const auto lineText = [] (int run, int line)
    {
        // Now and then a line longer than the whole buffer: it can never fit.
        const auto padding = (run * linesPerRun + line) % 97 == 0 ? std::string (6000, 'x') : std::string();
        return "[FILTER DEBUG] run " + std::to_string (run) + " line " + std::to_string (line) + padding + "\n";
    };

    auto writer = std::make_unique<DiagnosticWriter> (ends[1], 4096);
    auto submitting = std::async (std::launch::async, [&]
                                  {
                                      for (int r = 0; r < runs; ++r)
                                      {
                                          DiagnosticRun run (*writer);
                                          for (int first = 0; first < linesPerRun; first += linesPerBlock)
                                          {
                                              std::string block;
                                              for (int l = first; l < first + linesPerBlock; ++l)
                                                  block += lineText (r, l);
                                              run.write (block);
                                          }
                                      } });
    const bool doneWithNobodyReading = submitting.wait_for (std::chrono::seconds (60)) == std::future_status::ready;

    std::string received;
    std::thread reader ([&]
                        {
                            char chunk[65536];
                            for (ssize_t n; (n = ::read (ends[0], chunk, sizeof (chunk))) > 0;)
                                received.append (chunk, (size_t) n); });
    submitting.get();
    EXPECT_TRUE (doneWithNobodyReading);

    const auto leftOut = writer->getLeftOutLineCount();
    writer.reset();
    ::close (ends[1]);
    reader.join();
    ::close (ends[0]);

    EXPECT_GT (leftOut, 0);
    ASSERT_FALSE (received.empty());
    EXPECT_EQ (received.back(), '\n');

    // Lines counted before a written line were left out before it was queued, so up to any
    // written line the counts add up to the lines missing before it.
    long missing = 0, counted = 0, written = 0;
    int nextRun = 0, nextLine = 0; // the next line queued, in submission order
    std::vector<int> lastLineOfRun (runs, -1);
    for (const auto& line : splitLines (received))
    {
        if (const auto count = leftOutCount (line))
        {
            EXPECT_GT (*count, 0);
            counted += *count;
            continue;
        }

        int run = -1, number = -1;
        char rest = 0;
        ASSERT_GE (std::sscanf (line.c_str(), "[FILTER DEBUG] run %d line %d%c", &run, &number, &rest), 2) << line;
        ASSERT_EQ (line + "\n", lineText (run, number));
        ASSERT_TRUE (run > nextRun || (run == nextRun && number >= nextLine)) << line;

        missing += (run - nextRun) * linesPerRun + number - nextLine;
        EXPECT_EQ (counted, missing) << "before " << line;
        EXPECT_EQ (number, lastLineOfRun[(size_t) run] + 1) << "a hole inside a run: " << line;
        lastLineOfRun[(size_t) run] = number;
        ++written;

        nextRun = number + 1 == linesPerRun ? run + 1 : run;
        nextLine = number + 1 == linesPerRun ? 0 : number + 1;
    }
    missing += (runs - nextRun) * linesPerRun - nextLine;

    EXPECT_EQ (counted, missing) << "lines lost at the end";
    EXPECT_EQ (counted, leftOut);
    EXPECT_EQ (written + counted, (long) runs * linesPerRun);
}

// The process's writer, started in a process of its own, still holds most of a large run
// when exit is called; every line of it must come out.
TEST (DiagnosticWriter, ProcessExitWritesOutEveryQueuedLine)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            std::string lines;
            for (int i = 0; i < 100000; ++i)
                lines += "[ANALYSIS DEBUG] line " + std::to_string (i) + "\n";
            DiagnosticWriter::standardError().write (lines);
            std::exit (0);
        },
        testing::ExitedWithCode (0),
        "line 0\n(.|\n)*line 99999\n$");
}

// Standard error that refuses every write for good: a reader that left (with SIGPIPE ignored,
// as the program has it), a descriptor that is not open, a full disk. The lines are left out
// without waiting, and the writer's waits and its end return at once.
TEST (DiagnosticWriter, ADescriptorThatRefusesWritesLeavesEveryLineOutWithoutWaiting)
{
    std::signal (SIGPIPE, SIG_IGN);

    struct Case
    {
        const char* what;
        std::function<int()> open;
    };
    const Case cases[] = {
        { "a pipe whose reader left", []
          {
              int ends[2];
              if (::pipe2 (ends, O_CLOEXEC) != 0)
                  return -1;
              ::close (ends[0]);
              return ends[1];
          } },
        { "a descriptor that is not open", []
          { return std::numeric_limits<int>::max(); } },
        { "a full disk", []
          { return ::open ("/dev/full", O_WRONLY | O_CLOEXEC); } },
    };

    static constexpr int lines = 20000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int descriptor = c.open();
        ASSERT_GE (descriptor, 0);

        const auto taken = finishedWithin (std::chrono::seconds (30), [descriptor]
                                           {
                                   std::vector<bool> accepted;
                                   DiagnosticWriter writer (descriptor, 4096);
                                   for (int i = 0; i < lines; ++i)
                                   {
                                       accepted.push_back (writer.write ("[ANALYSIS DEBUG] line " + std::to_string (i) + "\n"));
                                       if (i == 0)
                                           writer.waitUntilWritten();
                                   }
                                   EXPECT_TRUE (writer.isGone());
                                   EXPECT_FALSE (writer.waitUntilWritten (std::chrono::seconds (60)));
                                   EXPECT_EQ (writer.getLeftOutLineCount(), lines);
                                   return accepted; });
        ASSERT_TRUE (taken.has_value()) << "a write waited";

        // The first line is queued before the descriptor refuses it; none after it is.
        EXPECT_TRUE (taken->front());
        EXPECT_EQ (std::count (taken->begin(), taken->end(), true), 1);

        if (descriptor != std::numeric_limits<int>::max())
            ::close (descriptor);
    }
}

// A pipe held open and never read, as a paused terminal is: past the deadline the writer gives
// up on it, whether its wait or its end meets the deadline first, and later lines are left out
// at once. The write it is stuck in keeps its own part of the buffer.
TEST (DiagnosticWriter, APipeNeverReadCostsAtMostTheDeadline)
{
    std::signal (SIGPIPE, SIG_IGN);
    using Clock = std::chrono::steady_clock;
    constexpr auto deadline = std::chrono::milliseconds (300);

    for (const bool waitsFirst : { true, false })
    {
        SCOPED_TRACE (waitsFirst ? "waited for, then destroyed" : "destroyed at once");
        int ends[2];
        ASSERT_EQ (::pipe2 (ends, O_CLOEXEC), 0);
        ::fcntl (ends[1], F_SETPIPE_SZ, 4096);

        auto writer = std::make_unique<DiagnosticWriter> (ends[1], 1 << 20);
        const auto lines = filterRunLines (0);
        EXPECT_FALSE (writer->write (lines)); // more than the buffer holds

        // Handed to the thread that ends it, which may outlive a failed wait.
        const auto destroying = finishedWithin (std::chrono::seconds (30), [writer = std::shared_ptr<DiagnosticWriter> (std::move (writer)), waitsFirst, deadline]() mutable
                                                {
                                      if (waitsFirst)
                                      {
                                          const auto start = Clock::now();
                                          EXPECT_FALSE (writer->waitUntilWritten (deadline));
                                          EXPECT_GE (Clock::now() - start, deadline);
                                          EXPECT_TRUE (writer->isGone());
                                          EXPECT_FALSE (writer->write ("[FILTER DEBUG] after the deadline\n"));
                                          EXPECT_EQ (writer->getLeftOutLineCount(), 100000 + 1);
                                      }
                                      const auto start = Clock::now();
                                      writer.reset();
                                      return Clock::now() - start; });
        ASSERT_TRUE (destroying.has_value()) << "the writer waited on the pipe";
        if (waitsFirst)
            EXPECT_LT (*destroying, DiagnosticWriter::exitDeadline) << "a second deadline at the end";
        else
            EXPECT_GE (*destroying, DiagnosticWriter::exitDeadline);

        // The stuck write now fails, and its thread ends by itself. The write end stays open:
        // that thread may still be about to use its number.
        ::close (ends[0]);
    }
}

// A reader that keeps up loses nothing to the deadline.
TEST (DiagnosticWriter, AReaderThatKeepsUpGetsEveryLineWithinTheDeadline)
{
    int ends[2];
    ASSERT_EQ (::pipe2 (ends, O_CLOEXEC), 0);
    std::string received;
    std::thread reader ([&]
                        {
                            char chunk[65536];
                            for (ssize_t n; (n = ::read (ends[0], chunk, sizeof (chunk))) > 0;)
                                received.append (chunk, (size_t) n); });

    std::string expected;
    {
        // Each run waits for the reader: two of them do not fit in the buffer together, and
        // a busy machine may not have read the first before the second is queued.
        DiagnosticWriter writer (ends[1], DiagnosticWriter::standardErrorCapacity);
        for (int run = 0; run < 3; ++run)
        {
            const auto lines = filterRunLines (run);
            EXPECT_TRUE (writer.write (lines));
            expected += lines;
            EXPECT_TRUE (writer.waitUntilWritten (std::chrono::seconds (60)));
        }
        EXPECT_FALSE (writer.isGone());
        writer.write ("[FILTER DEBUG] last\n");
        expected += "[FILTER DEBUG] last\n";
    }
    ::close (ends[1]);
    reader.join();
    ::close (ends[0]);
    EXPECT_EQ (received.size(), expected.size());
    EXPECT_TRUE (received == expected);
}

TEST (DiagnosticStream, QueuesWholeLinesAtEachFlushAndTheOpenLineAtTheEnd)
{
    SinkFile sink;
    DiagnosticWriter writer (sink.descriptor, 4096);
    {
        DiagnosticStream log (writer);
        log << "[CHORD DEBUG] chordCount=" << 3 << "\n  timestamp=" << 0.5;
        log.flush();
        writer.waitUntilWritten();
        EXPECT_EQ (sink.text(), "[CHORD DEBUG] chordCount=3\n");

        log << " noteNumber=60" << std::endl
            << "[ChordDetect] open";
    }
    writer.waitUntilWritten();
    EXPECT_EQ (sink.text(), "[CHORD DEBUG] chordCount=3\n  timestamp=0.5 noteNumber=60\n[ChordDetect] open\n");
}
} // namespace corvanta
