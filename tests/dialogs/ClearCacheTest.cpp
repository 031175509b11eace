/*
 * Checks that clearCache removes only the "cache" folder and "analysis_cache.json" from a data
 * folder, and that every other store and anything reached through a symbolic link stays as it was.
 * Folders builds a fresh temporary tree for each case. The tree holds a data folder whose kept
 * files each contain their own name, and a sibling outside folder holding a single file, so a
 * deletion that escapes the data folder shows up as a changed or missing file. Each case first
 * plants caches or links, then calls clearCache and inspects both folders.
 */
#include "dialogs/ClearCache.h"
#include "fixtures/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace corvanta::test
{
namespace
{
    /** A data folder beside an outside folder, holding the five stores and one stray file. */
    struct Folders
    {
        Folders()
        {
            data.createDirectory();
            outside.createDirectory();
            // Each kept file's text is its own name, so expectKeptUntouched can compare each
            // file's content against its name.
            for (auto name : keptNames)
                data.getChildFile (name).replaceWithText (name);
            outside.getChildFile ("precious.mid").replaceWithText ("MThd");
        }
        ~Folders()
        {
            // Write permission is restored first because the read-only test leaves data at 0555,
            // and its entries could not be unlinked otherwise.
            chmod (data.getFullPathName().toRawUTF8(), 0755);
            root.deleteRecursively();
        }

        void expectKeptUntouched()
        {
            for (auto name : keptNames)
                EXPECT_EQ (data.getChildFile (name).loadFileAsString(), name) << name;
            EXPECT_EQ (outside.getChildFile ("precious.mid").loadFileAsString(), "MThd");
        }

        static constexpr const char* keptNames[] { "libraries.json", "filecache.json", "uistate.json", "favorites.txt", "recently_played.txt", "notes.txt" };
        // Declared before data and outside, because both are initialised from root and members are
        // built in declaration order.
        juce::File root { makeUniqueTempFolder ("corvanta-cache") };
        juce::File data { root.getChildFile ("Corvanta") };
        juce::File outside { root.getChildFile ("Samples") };
    };
} // namespace

TEST (ClearCache, DeletesOnlyTheTwoCachesAndFollowsNoLink)
{
    struct Case
    {
        const char* name;
        std::function<void (Folders&)> prepare;
    };
    const Case cases[] {
        { "both present", [] (Folders& f)
          {
              // A nested file, so clearing must remove a non-empty folder tree.
              f.data.getChildFile ("cache").getChildFile ("deep").getChildFile ("x.bin").create();
              f.data.getChildFile ("analysis_cache.json").replaceWithText ("{}");
          } },
        { "neither present", [] (Folders&) {} },
        { "cache is a link to an outside folder", [] (Folders& f)
          { f.outside.createSymbolicLink (f.data.getChildFile ("cache"), false); } },
        { "cache holds a link to an outside folder", [] (Folders& f)
          {
              f.data.getChildFile ("cache").createDirectory();
              // The link sits inside cache, so removing cache must delete the link itself and must
              // not descend into the outside folder.
              f.outside.createSymbolicLink (f.data.getChildFile ("cache").getChildFile ("samples"), false);
          } },
        { "the analysis cache is a link to an outside file", [] (Folders& f)
          { f.outside.getChildFile ("precious.mid").createSymbolicLink (f.data.getChildFile ("analysis_cache.json"), false); } },
        { "cache is a link to nothing", [] (Folders& f)
          { f.root.getChildFile ("gone").createSymbolicLink (f.data.getChildFile ("cache"), false); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Folders f;
        c.prepare (f);
        clearCache (f.data);

        // exists() is false for a dangling link, so isSymbolicLink is also checked to catch a link
        // left behind.
        EXPECT_FALSE (f.data.getChildFile ("cache").exists() || f.data.getChildFile ("cache").isSymbolicLink());
        EXPECT_FALSE (f.data.getChildFile ("analysis_cache.json").exists() || f.data.getChildFile ("analysis_cache.json").isSymbolicLink());
        f.expectKeptUntouched();
        // The outside folder must still hold exactly its one file, so nothing was deleted through
        // a link and nothing was created there.
        EXPECT_EQ (f.outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

TEST (ClearCache, MissingOrReadOnlyFolderIsNoError)
{
    Folders f;
    const auto missing = f.root.getChildFile ("nowhere");
    // A missing folder must raise no error, and it must not be created.
    clearCache (missing);
    EXPECT_FALSE (missing.exists()) << "not created";

    // Read-only (root may delete regardless): nothing fails and the stores stay.
    f.data.getChildFile ("cache").getChildFile ("x.bin").create();
    // 0555 removes write permission, so no entry can be unlinked. The assertion stops the test if
    // chmod itself failed.
    ASSERT_EQ (chmod (f.data.getFullPathName().toRawUTF8(), 0555), 0);
    clearCache (f.data);
    f.expectKeptUntouched();
}
} // namespace corvanta::test
