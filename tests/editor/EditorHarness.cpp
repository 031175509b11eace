/*
 * Builds a temporary home holding a library folder, writes the two JSON stores that list that
 * folder and its files, and opens and closes an editor over a player that outlives it. Files are
 * remembered with their durations as they are added, and writeStores catalogues only those added
 * before it is called.
 */
#include "EditorHarness.h"

#include "fixtures/MidiFixture.h"

namespace corvanta::test
{
EditorHarness::EditorHarness()
    : libraryFolder (home.folder().getChildFile ("Library"))
    , player (std::make_unique<TessaroDetector::TessaroPlugin>())
{
    // The folder must exist before any file is written into it.
    libraryFolder.createDirectory();
}

EditorHarness::~EditorHarness()
{
    // The editor goes first; it was built over *player.
    close();
}

juce::File EditorHarness::addFile (const juce::String& fileName, double seconds)
{
    const auto file = libraryFolder.getChildFile (fileName);
    MidiFixture::writeMelody (file, { 60, 64, 67, 72 });
    // The duration is recorded here, not read from the file, so a test can give any length.
    files.push_back ({ file, seconds });
    return file;
}

juce::File EditorHarness::addFile (const juce::String& fileName, const MidiFixture& content, double seconds)
{
    const auto file = libraryFolder.getChildFile (fileName);
    content.writeTo (file);
    files.push_back ({ file, seconds });
    return file;
}

void EditorHarness::writeStores()
{
    const auto storeFolder = home.storeFolder();
    storeFolder.createDirectory();

    // DynamicObject is reference-counted; the var that wraps each one keeps it alive and frees it.
    auto* library = new juce::DynamicObject();
    library->setProperty ("name", libraryFolder.getFileName());
    library->setProperty ("path", libraryFolder.getFullPathName());
    library->setProperty ("enabled", true);
    auto* libraries = new juce::DynamicObject();
    libraries->setProperty ("libraries", juce::Array<juce::var> { juce::var (library) });
    storeFolder.getChildFile ("libraries.json").replaceWithText (juce::JSON::toString (juce::var (libraries)));

    juce::Array<juce::var> records;
    for (const auto& entry : files)
    {
        auto* record = new juce::DynamicObject();
        record->setProperty ("fullPath", entry.file.getFullPathName());
        record->setProperty ("fileName", entry.file.getFileName());
        record->setProperty ("libraryName", libraryFolder.getFileName());
        // Every record gets the same key and a tempo of 120; only the duration differs between
        // records.
        record->setProperty ("key", "---");
        record->setProperty ("duration", entry.seconds);
        record->setProperty ("bpm", 120.0);
        record->setProperty ("analyzed", true);
        records.add (juce::var (record));
    }
    auto* cache = new juce::DynamicObject();
    cache->setProperty ("files", records);
    cache->setProperty ("cacheVersion", 4);
    storeFolder.getChildFile ("filecache.json").replaceWithText (juce::JSON::toString (juce::var (cache)));
}

CorvantaEditor& EditorHarness::open()
{
    editor = std::make_unique<CorvantaEditor> (*player);
    pump();
    return *editor;
}

void EditorHarness::close()
{
    editor.reset();
}

void EditorHarness::pump (int milliseconds)
{
    // Dispatches queued messages on the calling thread for the given time.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace corvanta::test
