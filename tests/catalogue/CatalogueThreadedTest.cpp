#include "CatalogueTestHost.h"

#include "analysis/FileNameKey.h"
#include "analysis/FileNameTags.h"
#include "catalogue/SortFiles.h"

// The catalogue's work on other threads: the cache read and the sort keys made on every core,
// the cache saved by the store writer while the records change. Run under ThreadSanitizer
// in CI.
namespace corvanta
{
namespace
{
    class CatalogueThreaded : public test::CatalogueTest
    {
    protected:
        static constexpr int stored = 7000;

        static juce::String nameOf (int i)
        {
            static const char* stems[] { "Bass_Am_120", "Keys C# Major 90", "\xc3\x89"
                                                                            "cole Dm Chords",
                                         "Lead_F#m_128 Loop",
                                         "\xe5\xa4\x9c Eb",
                                         "drums 140" };
            return juce::String::fromUTF8 (stems[i % 6]) + " " + juce::String ((i * 7919) % stored) + ".mid";
        }

        /** Every seventh cached file is missing; odd records were analysed and keep their
            key and tags, even ones take theirs from the name. */
        juce::File writeCache()
        {
            const auto pack = folder ("Pack");
            juce::Array<juce::var> files;
            for (int i = 0; i < stored; ++i)
            {
                const auto file = pack.getChildFile (nameOf (i));
                if (i % 7 != 0)
                {
                    EXPECT_TRUE (file.create());
                }

                auto* record = new juce::DynamicObject();
                record->setProperty ("fullPath", file.getFullPathName());
                record->setProperty ("fileName", file.getFileName());
                record->setProperty ("libraryName", "Pack");
                record->setProperty ("key", i % 2 == 0 ? "---" : "D Dorian");
                if (i % 2 != 0)
                {
                    record->setProperty ("analyzed", true);
                    record->setProperty ("tags", juce::Array<juce::var> { "Stored" });
                }
                files.add (juce::var (record));
            }

            auto* libraries = new juce::DynamicObject();
            auto* library = new juce::DynamicObject();
            library->setProperty ("name", "Pack");
            library->setProperty ("path", pack.getFullPathName());
            library->setProperty ("enabled", true);
            libraries->setProperty ("libraries", juce::Array<juce::var> { juce::var (library) });
            writeStore ("libraries.json", juce::JSON::toString (juce::var (libraries)));

            auto* cache = new juce::DynamicObject();
            cache->setProperty ("files", files);
            writeStore ("filecache.json", juce::JSON::toString (juce::var (cache)));
            return pack;
        }
    };

    TEST_F (CatalogueThreaded, TheCacheIsReadSortedAndSavedAsOneThreadWouldDoIt)
    {
        const auto pack = writeCache();
        catalogue->loadLibraries();

        // The records of existing files, in the cache's order, with what their names give.
        size_t position = 0;
        for (int i = 0; i < stored; ++i)
        {
            if (i % 7 == 0)
                continue;
            ASSERT_LT (position, catalogue->allFiles.size());
            const auto& record = catalogue->allFiles[position++];
            const auto name = nameOf (i);
            SCOPED_TRACE (name);
            ASSERT_EQ (record.fullPath, pack.getChildFile (name).getFullPathName());
            EXPECT_EQ (record.key, i % 2 == 0 ? extractKeyFromFilename (name) : "D Dorian");
            EXPECT_EQ (record.tags, i % 2 == 0 ? extractTagsFromFilename (name) : juce::StringArray { "Stored" });
        }
        EXPECT_EQ (position, catalogue->allFiles.size());

        // More records than one core's share of the sort keys.
        catalogue->sortFiles (SortIds::name, true);
        const auto& sorted = catalogue->allFiles;
        ASSERT_EQ (sorted.size(), position);
        for (size_t i = 1; i < sorted.size(); ++i)
            ASSERT_LE (compareFileNames (sorted[i - 1].fileName, sorted[i].fileName), 0) << sorted[i].fileName;

        // The background save writes the records as they were asked for while they change.
        ASSERT_TRUE (catalogue->saveFileCache());
        const auto expected = store ("filecache.json").loadFileAsString();
        ASSERT_TRUE (store ("filecache.json").deleteFile());
        catalogue->saveFileCacheInBackground();
        for (size_t i = 0; i < 200; ++i)
        {
            catalogue->allFiles[i].mood = "Changed";
            catalogue->recordChanged (i);
        }
        catalogue->waitForStoreWrites();
        EXPECT_TRUE (store ("filecache.json").loadFileAsString() == expected);
    }
} // namespace
} // namespace corvanta
