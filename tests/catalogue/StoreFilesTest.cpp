/*
 * Tests StoreFiles' writes and its rule for kept copies. replaceWithText and replaceWithStream
 * must leave the old store's exact bytes and no leftover file when the write fails part-way,
 * whether the disk fills or the writer returns false. readJson records what a run read in a
 * ReplaceRules object, and a later replace given that object decides whether the bytes it
 * overwrites go into the ".bak" copy.
 */
#include "catalogue/StoreFiles.h"
#include "fixtures/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>

namespace corvanta::test
{
namespace
{
    /** While alive, no file of this process grows past the given size: a write beyond it
        fails part-way, as on a full disk. */
    class FileSizeLimit
    {
    public:
        // Keeps the current limit and hard maximum, and ignores SIGXFSZ so an oversize write fails
        // with an error rather than ending the process; active is false when the new limit could
        // not be set.
        explicit FileSizeLimit (rlim_t bytes)
        {
            getrlimit (RLIMIT_FSIZE, &saved);
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            const rlimit limit { bytes, saved.rlim_max };
            active = setrlimit (RLIMIT_FSIZE, &limit) == 0;
        }

        // Restores the saved limit and handler, so the limit lasts only for the scope holding the
        // object.
        ~FileSizeLimit()
        {
            setrlimit (RLIMIT_FSIZE, &saved);
            std::signal (SIGXFSZ, previousHandler);
        }

        bool active = false;

    private:
        rlimit saved {};
        void (*previousHandler) (int) = nullptr;
    };
} // namespace

TEST (StoreFiles, AWriteThatFailsPartWayKeepsTheOldStore)
{
    // The old text has CRLF line ends, so the byte comparison also shows nothing rewrote them.
    const std::string oldText = "[\r\n  \"old\"\r\n]";
    // 64 KB, far past the 4096-byte limit, so the write must fail part-way.
    const std::string newText (64 * 1024, 'n');

    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> write;
    } cases[] {
        { "the disk fills after 4 KB",
          [&] (const juce::File& target)
          {
              // Created inside the lambda, so the old store below is written before the limit
              // applies.
              FileSizeLimit limit (4096);
              EXPECT_TRUE (limit.active);
              return StoreFiles::replaceWithText (target, newText);
          } },
        { "the writer gives up after 1000 bytes",
          [&] (const juce::File& target)
          {
              // The writer puts 1000 bytes out and then returns false to report failure.
              return StoreFiles::replaceWithStream (target, [&] (juce::OutputStream& out)
                                                    {
                                                        out.write (newText.data(), 1000);
                                                        return false; });
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = makeUniqueTempFolder ("corvanta-store");
        const auto target = folder.getChildFile ("libraries.json");
        ASSERT_TRUE (StoreFiles::replaceWithText (target, oldText));

        EXPECT_FALSE (c.write (target));

        juce::MemoryBlock bytes;
        ASSERT_TRUE (target.loadFileAsData (bytes));
        EXPECT_EQ (bytes.toString().toStdString(), oldText);
        // Exactly one file left means only the store remains in the folder.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "a temporary file was left";
        folder.deleteRecursively();
    }
}
// A run reads a store, another writer may replace it, then the run writes "{}"; the ".bak" must
// end up holding the replaced bytes only in the two cases where those bytes do not parse, and stay
// "kept" otherwise.
TEST (StoreFiles, WhatThisRunDidNotTakeInIsKeptUnlessAnotherWriterReplacedItWithAStore)
{
    const std::string userText = "{\"mine\": 1}", garbage = "{\"mine\": ", otherText = "{\"theirs\": 2}";
    const struct
    {
        const char* name;
        std::string before; // the store when this run reads it; empty: missing
        std::string meanwhile; // what another writer puts there afterwards; empty: nothing
        bool setAside;
    } cases[] {
        { "read whole, unchanged", userText, {}, false },
        { "read whole, then another instance's store", userText, otherText, false },
        { "read whole, then something that does not parse", userText, garbage, true },
        { "did not parse, unchanged", garbage, {}, true },
        { "did not parse, then another instance's store", garbage, otherText, false },
        { "missing, then another instance's store", {}, otherText, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = makeUniqueTempFolder ("corvanta-store");
        const auto target = folder.getChildFile ("uistate.json");
        const auto copy = folder.getChildFile ("uistate.json.bak");
        // Seeded with "kept" so any overwrite of the copy shows.
        ASSERT_TRUE (copy.replaceWithText ("kept"));
        if (! c.before.empty())
        {
            ASSERT_TRUE (target.replaceWithText (c.before));
        }

        StoreFiles::ReplaceRules thisRun;
        StoreFiles::readJson (target, thisRun);
        if (! c.meanwhile.empty())
        {
            ASSERT_TRUE (target.replaceWithText (c.meanwhile));
        }
        // The bytes sitting in the store just before this run's write.
        const auto replaced = c.meanwhile.empty() ? c.before : c.meanwhile;

        // Passing thisRun gives the write what readJson recorded at this run's read.
        ASSERT_TRUE (StoreFiles::replaceWithText (target, "{}", thisRun));
        EXPECT_EQ (target.loadFileAsString(), "{}");
        EXPECT_EQ (copy.loadFileAsString().toStdString(), c.setAside ? replaced : "kept");
        folder.deleteRecursively();
    }
}
} // namespace corvanta::test
