/*
 * Checks which hidden temporary files StoreFiles::removeLeftoverTemporaryFiles deletes from a
 * store folder, and that a save in progress survives a cleanup run during it. LiveProcess forks a
 * child that stays blocked on a pipe, so its id belongs to a running process until the object is
 * destroyed; goneProcess forks a child and reaps it, so its id names no process. The first test
 * builds a table of names, creates each as a file, folder or symbolic link, back-dates the ones
 * marked old, runs one cleanup and compares what is left. The second test runs the cleanup from
 * inside StoreFiles::replaceWithStream's write callback.
 */
#include "catalogue/StoreTemporaryFiles.h"
#include "catalogue/StoreFiles.h"
#include "fixtures/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace corvanta::test
{
namespace
{
    /** A child process that runs until this goes: the writer of a save still in flight. */
    class LiveProcess
    {
    public:
        // If pipe or fork fails, pid stays at or returns to -1, and the test's ASSERT_GT on pid
        // stops it.
        LiveProcess()
        {
            int fds[2];
            if (::pipe (fds) != 0)
                return;
            pid = ::fork();
            if (pid == 0)
            {
                // Blocks until the parent closes its end.
                ::close (fds[1]);
                // The child must not return into the test framework, so it leaves with _exit,
                // which skips the exit handlers and stream flushes it shares with the parent.
                char byte;
                (void) ::read (fds[0], &byte, 1);
                ::_exit (0);
            }
            ::close (fds[0]);
            // Holding the only remaining write end lets the destructor end the child just by
            // closing it.
            release = fds[1];
        }

        // The pipe is closed before waitpid; the other way round, waitpid would block forever on a
        // child still waiting in read.
        ~LiveProcess()
        {
            if (release >= 0)
                ::close (release);
            if (pid > 0)
                ::waitpid (pid, nullptr, 0);
        }

        // Public so the tests can build a temporary name for a writer that is still running.
        pid_t pid = -1;

    private:
        int release = -1;
    };

    /** The id of a process that ran, exited and was reaped: nothing runs under it now. */
    pid_t goneProcess()
    {
        // On fork failure this returns -1, which the caller's ASSERT_GT catches.
        const auto pid = ::fork();
        if (pid == 0)
            ::_exit (0);
        if (pid > 0)
            ::waitpid (pid, nullptr, 0);
        return pid;
    }

    // One minute past longestSaveSeconds, so a back-dated entry fails the age test whatever the
    // process behind it.
    const auto tooOldToBeASave = juce::RelativeTime::seconds ((double) StoreTemporaryFiles::longestSaveSeconds + 60);
} // namespace

// A start removes a save's temporary file only when no running writer can still rename it.
TEST (StoreTemporaryFiles, ALeftoverIsRemovedOnlyWhenNoRunningWriterCanRenameIt)
{
    const LiveProcess live;
    ASSERT_GT (live.pid, 0);
    const auto gone = goneProcess();
    ASSERT_GT (gone, 0);
    // This process's own id must be kept, since this process could still be writing under it.
    const auto self = ::getpid();
    using StoreTemporaryFiles::nameFor;

    enum Kind
    {
        file,
        folder,
        link
    };
    // The table shows the rules: a name from nameFor is removed when its process is gone or, for a
    // running one, when it is old; a name without a process id is removed only when old; folders,
    // links, other stores, unhidden names, malformed ids or serials, another ending and the store
    // itself stay even when old.
    const struct
    {
        const char* what;
        std::string name;
        bool old;
        bool removed;
        Kind kind = file;
    } cases[] {
        { "this process's save", nameFor ("filecache.json", self, 0), false, false },
        { "another running process's save", nameFor ("favorites.txt", live.pid, 7), false, false },
        { "process 1, running", nameFor ("uistate.json", 1, 3), false, false },
        { "a reaped process's save", nameFor ("libraries.json", gone, 2), false, true },
        { "a reaped process's, of every store", nameFor ("recently_played.txt", gone, 12), false, true },
        { "a running process's, older than any save", nameFor ("filecache.json", live.pid, 1), true, true },
        { "an earlier version's, young", ".libraries_tempffffffff.json", false, false },
        { "an earlier version's, old", ".filecache_temp1a2b3c4d.json", true, true },
        { "an earlier version's clash name, old", ".favorites_temp0badf00d_2.txt", true, true },
        { "a folder of a reaped process's name", nameFor ("uistate.json", gone, 4), true, false, folder },
        { "a link of a reaped process's name", nameFor ("uistate.json", gone, 5), true, false, link },
        { "not a store", nameFor ("notes.json", gone, 1), true, false },
        { "not hidden", nameFor ("filecache.json", gone, 1).substr (1), true, false },
        { "process 0", ".filecache.json.0-1.tmp", true, false },
        { "a negative process", ".filecache.json.-5-1.tmp", true, false },
        { "a process id of leading zeros", ".filecache.json.01-1.tmp", true, false },
        { "a process id too large", ".filecache.json.99999999999-1.tmp", true, false },
        { "no serial", ".filecache.json.12-.tmp", true, false },
        { "no dash", ".filecache.json.12.tmp", true, false },
        { "another ending", nameFor ("filecache.json", gone, 1) + ".bak", true, false },
        { "the store itself", "filecache.json", true, false },
    };

    const ScopedTempFolder scoped ("corvanta-leftovers");
    const auto& stores = scoped.folder;
    // The link target lives outside the store folder, so if the cleanup followed a link and
    // deleted through it, the check at the end would show it.
    const auto target = stores.getParentDirectory().getChildFile (stores.getFileName() + "-target");
    ASSERT_TRUE (target.replaceWithText ("target"));
    for (const auto& c : cases)
    {
        const auto entry = stores.getChildFile (c.name);
        switch (c.kind)
        {
            case file:
                ASSERT_TRUE (entry.replaceWithText ("x")) << c.what;
                break;
            case folder:
                ASSERT_TRUE (entry.createDirectory()) << c.what;
                break;
            case link:
                ASSERT_TRUE (target.createSymbolicLink (entry, true)) << c.what;
                break;
        }
        // Links are not back-dated, because setting a time through a link changes its target
        // rather than the link.
        if (c.old && c.kind != link)
        {
            ASSERT_TRUE (entry.setLastModificationTime (juce::Time::getCurrentTime() - tooOldToBeASave)) << c.what;
        }
    }

    StoreFiles::removeLeftoverTemporaryFiles (stores);

    for (const auto& c : cases)
    {
        const auto entry = stores.getChildFile (c.name);
        // A removed link could still leave a dangling link, for which exists() is false, so
        // isSymbolicLink is checked as well.
        EXPECT_EQ (! entry.exists() && ! entry.isSymbolicLink(), c.removed) << c.what << ": " << c.name;
    }
    // The target keeps its text: no link was followed and no file was deleted through one.
    EXPECT_EQ (target.loadFileAsString(), "target");
    target.deleteFile();
}

// Another instance starting while a save writes its temporary file leaves it alone: the
// save lands. Its file is hidden, beside the store, and named after this process.
TEST (StoreTemporaryFiles, ASaveInFlightLandsWhileAnotherInstanceStarts)
{
    const ScopedTempFolder scoped ("corvanta-in-flight");
    const auto target = scoped.folder.getChildFile ("filecache.json");
    ASSERT_TRUE (StoreFiles::replaceWithText (target, "old"));

    juce::StringArray seen;
    // The callback runs while the temporary file is still open, before it is renamed over the
    // store.
    const bool saved = StoreFiles::replaceWithStream (target, [&] (juce::OutputStream& out)
                                                      {
                                                          out << "new";
                                                          // The cleanup runs as another instance's start
                                                          // would, while the temporary file is still in
                                                          // flight.
                                                          StoreFiles::removeLeftoverTemporaryFiles (scoped.folder);
                                                          for (const auto& entry : scoped.folder.findChildFiles (juce::File::findFiles, false, "*"))
                                                              seen.add (entry.getFileName());
                                                          return true; });

    EXPECT_TRUE (saved);
    EXPECT_EQ (target.loadFileAsString(), "new");
    // Sorted case-sensitively, the temporary name starts with a dot and so comes before the
    // store's name.
    seen.sort (false);
    ASSERT_EQ (seen.size(), 2) << seen.joinIntoString (" ");
    const auto prefix = ".filecache.json." + juce::String (::getpid()) + "-";
    EXPECT_TRUE (seen[0].startsWith (prefix) && seen[0].endsWith (".tmp")) << seen[0];
    EXPECT_EQ (seen[1], "filecache.json");
    // Once the save returns only the store is left: the temporary file was renamed onto it.
    EXPECT_EQ (scoped.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}
} // namespace corvanta::test
