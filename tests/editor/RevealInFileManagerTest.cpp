#include "platform/RevealInFileManager.h"
#include "fixtures/UniqueTempFolder.h"
#include "platform/DesktopOpener.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

namespace juce
{
// Readable failures: each argument quoted, so one argument and two are told apart.
inline void PrintTo (const StringArray& arguments, std::ostream* out)
{
    for (const auto& a : arguments)
        *out << "[" << a.toStdString() << "]";
}
} // namespace juce

namespace corvanta
{
namespace
{
    // A sandbox with a fake xdg-open first on PATH that writes its arguments, one a line,
    // to a record file; the sandbox is also the current folder, where an injected
    // "touch pwned" would land.
    class FakeOpener : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            sandbox = corvanta::test::makeUniqueTempFolder ("corvanta-reveal");
            ASSERT_TRUE (sandbox.isDirectory());
            bin = sandbox.getChildFile ("bin");
            ASSERT_TRUE (bin.createDirectory());
            record = sandbox.getChildFile ("record.txt");

            const auto script = bin.getChildFile ("xdg-open");
            const auto recordPath = record.getFullPathName().quoted ('\'');
            ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s\\0' \"$@\" > " + recordPath + ".part\nmv " + recordPath + ".part " + recordPath + "\n", false, false, "\n"));
            ASSERT_TRUE (script.setExecutePermission (true));

            previousPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
            setenv ("PATH", (bin.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
            previousFolder = juce::File::getCurrentWorkingDirectory();
            sandbox.setAsCurrentWorkingDirectory();
        }

        void TearDown() override
        {
            setenv ("PATH", previousPath.toRawUTF8(), 1);
            previousFolder.setAsCurrentWorkingDirectory();
            sandbox.deleteRecursively();
        }

        // The arguments the fake opener received (it writes each ending in a NUL, so any
        // character of a name survives); empty on timeout.
        juce::StringArray waitForArguments()
        {
            for (int i = 0; i < 500 && ! record.existsAsFile(); ++i)
                juce::Thread::sleep (10);

            juce::MemoryBlock bytes;
            record.loadFileAsData (bytes);
            record.deleteFile();

            juce::StringArray arguments;
            const auto* data = static_cast<const char*> (bytes.getData());
            for (size_t start = 0, i = 0; i < bytes.getSize(); ++i)
            {
                if (data[i] == 0)
                {
                    arguments.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
                    start = i + 1;
                }
            }
            return arguments;
        }

        juce::File sandbox, bin, record, previousFolder;
        juce::String previousPath;
    };

    // The pids of this process's children named name, zombies included, read from /proc.
    juce::StringArray childrenNamed (const juce::String& name)
    {
        juce::StringArray pids;
        const auto self = juce::String ((int) ::getpid());
        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            if (! entry.getFileName().containsOnly ("0123456789"))
                continue;

            // "pid (name) state ppid ...": the name may hold blanks and parentheses, so the
            // fields after it are found from its last ')'.
            // Read as a stream: /proc reports a size of 0, which JUCE's file reading trusts.
            std::ifstream statFile (entry.getChildFile ("stat").getFullPathName().toStdString());
            std::string statLine;
            std::getline (statFile, statLine);
            const auto stat = juce::String::fromUTF8 (statLine.c_str());
            const auto nameStart = stat.indexOfChar ('('), nameEnd = stat.lastIndexOfChar (')');
            if (nameStart < 0 || nameEnd < nameStart)
                continue;
            const auto fields = juce::StringArray::fromTokens (stat.substring (nameEnd + 1).trim(), " ", {});
            if (stat.substring (nameStart + 1, nameEnd) == name && fields.size() > 1 && fields[1] == self)
                pids.add (entry.getFileName());
        }
        return pids;
    }
} // namespace

TEST_F (FakeOpener, OpensTheFolderOfAFileAndAFolderItself)
{
    const auto library = sandbox.getChildFile ("Library");
    const auto file = library.getChildFile ("Deep House 124 BPM.mid");
    ASSERT_TRUE (file.create());

    ASSERT_TRUE (revealInFileManager (file));
    EXPECT_EQ (waitForArguments(), juce::StringArray (library.getFullPathName()));

    ASSERT_TRUE (revealInFileManager (library));
    EXPECT_EQ (waitForArguments(), juce::StringArray (library.getFullPathName()));

    // A file gone from a folder that still exists: its folder is shown.
    ASSERT_TRUE (revealInFileManager (library.getChildFile ("removed.mid")));
    EXPECT_EQ (waitForArguments(), juce::StringArray (library.getFullPathName()));
}

TEST_F (FakeOpener, HostileNamesReachTheOpenerAsOneArgumentAndRunNothing)
{
    const char* const names[] = {
        "$(touch pwned)",
        "`touch pwned`",
        "\"; touch pwned; \"",
        "'; touch pwned; '",
        "-rf --help",
        "a\nb $(touch pwned)",
        "Sample Pack \xc3\xa9t\xc3\xa9 (Vol. 1) & more",
    };

    for (const auto* name : names)
    {
        const auto folder = sandbox.getChildFile ("packs").getChildFile (juce::String::fromUTF8 (name));
        ASSERT_TRUE (folder.createDirectory()) << name;
        const auto file = folder.getChildFile ("loop.mid");
        ASSERT_TRUE (file.create());

        ASSERT_TRUE (revealInFileManager (file)) << name;
        EXPECT_EQ (waitForArguments(), juce::StringArray (folder.getFullPathName())) << name;
        EXPECT_FALSE (sandbox.getChildFile ("pwned").exists()) << name;
        EXPECT_FALSE (folder.getChildFile ("pwned").exists()) << name;
    }
}

TEST_F (FakeOpener, NothingToShowOrNoOpenerStartsNothing)
{
    EXPECT_FALSE (revealInFileManager (sandbox.getChildFile ("missing").getChildFile ("x.mid")));
    EXPECT_FALSE (revealInFileManager (juce::File()));
    EXPECT_EQ (folderToReveal (sandbox.getChildFile ("missing").getChildFile ("x.mid")), juce::File());

    // Only a relative PATH entry holds an opener: it is not used.
    setenv ("PATH", "bin", 1);
    EXPECT_FALSE (revealInFileManager (sandbox));
    setenv ("PATH", "", 1);
    EXPECT_FALSE (revealInFileManager (sandbox));
    juce::Thread::sleep (50);
    EXPECT_FALSE (record.exists());
}
TEST_F (FakeOpener, WebPagesReachTheOpenerAsOneArgumentOnlyOverHttp)
{
    for (const auto* address : { "https://corvanta.example/docs", "https://corvanta.example/updates?v=1.0.8", "http://corvanta.example/a b;$(touch pwned)" })
    {
        ASSERT_TRUE (openWebPage (address)) << address;
        EXPECT_EQ (waitForArguments(), juce::StringArray (address));
        EXPECT_FALSE (sandbox.getChildFile ("pwned").exists()) << address;
    }

    for (const auto* address : { "", "-h", "--help https://corvanta.example", "file:///etc/passwd", "javascript:alert(1)", "corvanta.example" })
        EXPECT_FALSE (openWebPage (address)) << address;
    juce::Thread::sleep (50);
    EXPECT_FALSE (record.exists()) << "none of them started the opener";
}
TEST_F (FakeOpener, AnOpenerThatEndedIsReapedWithoutAnotherOpen)
{
    ASSERT_TRUE (openWithDesktop (sandbox.getFullPathName()));
    ASSERT_EQ (waitForArguments(), juce::StringArray (sandbox.getFullPathName()));

    // The fake ends right after writing its record; from then on no child of this process,
    // running or a zombie, may be left of it.
    auto left = childrenNamed ("xdg-open");
    for (int i = 0; i < 300 && ! left.isEmpty(); ++i)
    {
        juce::Thread::sleep (10);
        left = childrenNamed ("xdg-open");
    }
    EXPECT_TRUE (left.isEmpty()) << "still children: " << left.joinIntoString (" ");
}

// This program ignores SIGPIPE and may block signals in the calling thread; the opener, and the
// browser or file manager it starts, must still start with none ignored or blocked.
TEST_F (FakeOpener, TheOpenerStartsWithNoSignalIgnoredOrBlocked)
{
    // Read by grep started from bash, which passes on what it was given: dash unblocks every
    // signal as it starts.
    const auto recordPath = record.getFullPathName().quoted ('\'');
    ASSERT_TRUE (bin.getChildFile ("xdg-open").replaceWithText ("#!/bin/bash\ngrep -E 'SigBlk|SigIgn' /proc/self/status > " + recordPath + ".part\nmv " + recordPath + ".part " + recordPath + "\n", false, false, "\n"));
    ASSERT_TRUE (bin.getChildFile ("xdg-open").setExecutePermission (true));

    struct sigaction previousPipe = {};
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ (::sigaction (SIGPIPE, &ignore, &previousPipe), 0);
    sigset_t blocked, previousMask;
    sigemptyset (&blocked);
    sigaddset (&blocked, SIGUSR2);
    ASSERT_EQ (::pthread_sigmask (SIG_BLOCK, &blocked, &previousMask), 0);

    const bool started = openWithDesktop (sandbox.getFullPathName());

    ::pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
    ::sigaction (SIGPIPE, &previousPipe, nullptr);
    ASSERT_TRUE (started);

    for (int i = 0; i < 500 && ! record.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    EXPECT_EQ (record.loadFileAsString().toStdString(), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}
} // namespace corvanta
