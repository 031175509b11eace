#include "CatalogueTestHost.h"

namespace corvanta
{
namespace
{
    class BackgroundCacheSave : public test::CatalogueTest
    {
    protected:
        MIDIFileInfo record (int i) const
        {
            MIDIFileInfo r;
            r.fileName = "Loop " + juce::String (i) + ".mid";
            r.fullPath = "/music/Pack/" + r.fileName;
            r.libraryName = "Pack";
            r.key = i % 2 == 0 ? "A Minor" : "---";
            r.duration = 0.5 * i;
            r.tags = { "Loop", juce::String (100 + i) + " BPM" };
            return r;
        }

        juce::String cacheBytes() const { return store ("filecache.json").loadFileAsString(); }

        /** What the waiting save writes for the catalogue as it is now. */
        juce::String bytesOfAWaitingSave()
        {
            EXPECT_TRUE (catalogue->saveFileCache());
            return cacheBytes();
        }
    };

    // Each save writes the records as they were when it was asked for, whatever changes
    // next, and the last one asked for is what stays.
    TEST_F (BackgroundCacheSave, WritesTheRecordsOfItsMomentAndTheLastSaveStays)
    {
        for (int i = 0; i < 3000; ++i)
            catalogue->allFiles.push_back (record (i));
        const auto expected = bytesOfAWaitingSave();
        ASSERT_TRUE (store ("filecache.json").deleteFile());

        catalogue->saveFileCacheInBackground();
        catalogue->allFiles[7].key = "C Major";
        catalogue->allFiles[8].tags.add ("Chords");
        catalogue->allFiles.pop_back();
        catalogue->waitForStoreWrites();
        EXPECT_TRUE (cacheBytes() == expected);

        juce::StringArray states;
        for (int round = 0; round < 20; ++round)
        {
            catalogue->allFiles[(size_t) round].mood = "Round " + juce::String (round);
            catalogue->recordChanged ((size_t) round);
            catalogue->saveFileCacheInBackground();
        }
        catalogue->waitForStoreWrites();
        const auto last = cacheBytes();
        EXPECT_TRUE (last == bytesOfAWaitingSave());
        EXPECT_TRUE (last.contains ("Round 19"));

        // Saves after records changed in place and were appended, each once the last is
        // written, as the analysis step makes them.
        for (int round = 0; round < 3; ++round)
        {
            catalogue->allFiles[(size_t) (100 + round)].key = "D Minor";
            catalogue->recordChanged ((size_t) (100 + round));
            catalogue->allFiles.push_back (record (5000 + round));
            catalogue->saveFileCacheInBackground();
            catalogue->waitForStoreWrites();
            const auto written = cacheBytes();
            EXPECT_TRUE (written == bytesOfAWaitingSave()) << round;
            EXPECT_TRUE (written.contains ("Loop " + juce::String (5000 + round) + ".mid"));
        }
    }

    // A save asked for in the background is on disk before the catalogue is gone, and a
    // waiting save that follows it is not overtaken.
    TEST_F (BackgroundCacheSave, IsWrittenBeforeTheCatalogueGoesAndBeforeAWaitingSave)
    {
        for (int i = 0; i < 3000; ++i)
            catalogue->allFiles.push_back (record (i));
        catalogue->saveFileCacheInBackground();
        catalogue->allFiles.resize (2);
        ASSERT_TRUE (catalogue->saveFileCache());
        const auto two = cacheBytes();
        EXPECT_TRUE (two.contains ("Loop 1.mid"));
        EXPECT_FALSE (two.contains ("Loop 2.mid"));

        catalogue->allFiles.push_back (record (2));
        catalogue->saveFileCacheInBackground();
        catalogue.reset();
        EXPECT_TRUE (cacheBytes().contains ("Loop 2.mid"));
    }
} // namespace
} // namespace corvanta
