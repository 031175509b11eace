#include "catalogue/StoreWriterThread.h"
#include "fixtures/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The store writer's own thread against the thread that asks for saves. Run under
// ThreadSanitizer in CI.
namespace corvanta
{
namespace
{
    /** Saves that log, in the order the writer's thread runs them, what they write. */
    class WriterRig
    {
    public:
        StoreWriterThread::Write writing (const std::string& text)
        {
            return [this, text] (juce::OutputStream& out)
            {
                note (text);
                return out.write (text.data(), text.size());
            };
        }

        /** A save that holds the writer's thread until release() is called. */
        StoreWriterThread::Write holding (const std::string& text)
        {
            return [this, text] (juce::OutputStream& out)
            {
                started.set_value();
                gate.wait();
                note (text);
                return out.write (text.data(), text.size());
            };
        }

        void waitUntilHeld() { started.get_future().wait(); }
        void release() { opened.set_value(); }

        void note (const std::string& what)
        {
            const std::lock_guard<std::mutex> guard (lock);
            log.push_back (what);
            threads.push_back (std::this_thread::get_id());
        }

        std::vector<std::string> takeLog()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return std::exchange (log, {});
        }

        bool ranOnlyOffThisThread()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return std::find (threads.begin(), threads.end(), std::this_thread::get_id()) == threads.end();
        }

        juce::File file (const char* name) const { return temp.folder.getChildFile (name); }

    private:
        test::ScopedTempFolder temp { "corvanta-writer" };
        std::promise<void> started, opened;
        std::shared_future<void> gate { opened.get_future().share() };
        std::mutex lock;
        std::vector<std::string> log;
        std::vector<std::thread::id> threads;
    };

    // A waiting save of a file is dropped for a newer one of the same file, which writes in its
    // place; the save being written and the waiting saves of other files are not.
    TEST (StoreWriterThreaded, ANewerSaveOfAFileSupersedesItsWaitingSave)
    {
        WriterRig rig;
        StoreWriterThread writer;
        const auto cache = rig.file ("filecache.json"), libraries = rig.file ("libraries.json");

        writer.replaceLater (cache, rig.holding ("cache 1"));
        rig.waitUntilHeld();
        writer.replaceLater (libraries, rig.writing ("libraries 1"));
        writer.replaceLater (cache, rig.writing ("cache 2"));
        writer.replaceLater (libraries, rig.writing ("libraries 2"));
        writer.replaceLater (cache, rig.writing ("cache 3"));
        EXPECT_FALSE (writer.isIdle());

        rig.release();
        writer.waitUntilDone();
        EXPECT_TRUE (writer.isIdle());
        EXPECT_EQ (rig.takeLog(), (std::vector<std::string> { "cache 1", "libraries 2", "cache 3" }));
        EXPECT_EQ (cache.loadFileAsString(), "cache 3");
        EXPECT_EQ (libraries.loadFileAsString(), "libraries 2");
        EXPECT_TRUE (rig.ranOnlyOffThisThread());
    }

    // Saves of different files run in the order asked for; what is let go is freed on the
    // writer's thread after them; the writer's end waits for every save.
    TEST (StoreWriterThreaded, SavesRunInOrderAndAllAreWrittenBeforeTheWriterGoes)
    {
        WriterRig rig;
        std::vector<std::string> expected;
        {
            StoreWriterThread writer;
            writer.replaceLater (rig.file ("first"), rig.holding ("first"));
            rig.waitUntilHeld();
            expected.push_back ("first");

            auto copy = std::shared_ptr<const void> (new int (7), [&rig] (const void* p)
                                                     {
                                                         rig.note ("released");
                                                         delete static_cast<const int*> (p); });
            writer.releaseLater (std::move (copy));
            expected.push_back ("released");

            for (int i = 0; i < 40; ++i)
            {
                const auto name = "store " + std::to_string (i);
                writer.replaceLater (rig.file (name.c_str()), rig.writing (name));
                expected.push_back (name);
            }
            rig.release();
        }
        EXPECT_EQ (rig.takeLog(), expected);
        EXPECT_TRUE (rig.ranOnlyOffThisThread());
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ (rig.file (("store " + std::to_string (i)).c_str()).loadFileAsString(), "store " + juce::String (i));
    }

    // Saves asked for while the writer writes, with the idle check the catalogue makes before
    // each save between them: whichever waiting saves are dropped, each file's saves are
    // written oldest first and its newest is what stays.
    TEST (StoreWriterThreaded, SavesAskedForWhileItWritesEndWithTheNewestOfEachFile)
    {
        WriterRig rig;
        const std::string names[] { "a", "b", "c" };
        {
            StoreWriterThread writer;
            for (int i = 0; i < 300; ++i)
            {
                const auto& name = names[i % 3];
                writer.replaceLater (rig.file (name.c_str()), rig.writing (name + " " + std::to_string (i)));
                if (i % 50 == 0)
                    writer.releaseLater (std::make_shared<int> (i));
                writer.isIdle();
            }
            writer.waitUntilDone();
        }

        std::map<std::string, int> newest { { "a", -1 }, { "b", -1 }, { "c", -1 } };
        for (const auto& written : rig.takeLog())
        {
            const auto name = written.substr (0, 1);
            const int number = std::stoi (written.substr (2));
            EXPECT_GT (number, newest[name]) << written;
            newest[name] = number;
        }
        EXPECT_EQ (newest, (std::map<std::string, int> { { "a", 297 }, { "b", 298 }, { "c", 299 } }));
        EXPECT_EQ (rig.file ("a").loadFileAsString(), "a 297");
        EXPECT_EQ (rig.file ("b").loadFileAsString(), "b 298");
        EXPECT_EQ (rig.file ("c").loadFileAsString(), "c 299");
    }
} // namespace
} // namespace corvanta
