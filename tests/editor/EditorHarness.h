#pragma once

#include "editor/CorvantaEditor.h"
#include "fixtures/MidiFixture.h"
#include "fixtures/TempHome.h"

#include <memory>
#include <vector>

namespace corvanta::test
{
/** A real editor over a real player, with HOME in a fresh temporary folder and a library
    folder of small MIDI files whose records are already analysed, so nothing but the
    editor's own work runs. */
class EditorHarness
{
public:
    EditorHarness();
    ~EditorHarness();

    /** A melody file in the library folder, catalogued as analysed and `seconds` long. */
    juce::File addFile (const juce::String& fileName, double seconds = 2.0);

    /** A file of this content in the library folder, catalogued as analysed. */
    juce::File addFile (const juce::String& fileName, const MidiFixture& content, double seconds = 2.0);

    /** Writes "libraries.json" (one enabled library: the folder) and "filecache.json"
        (every file added so far). */
    void writeStores();

    /** Builds the editor and lets its first notifications run. */
    CorvantaEditor& open();

    /** Destroys the editor; the player stays. */
    void close();

    /** Runs the message loop for a while. */
    static void pump (int milliseconds = 100);

    int rows() const { return (int) editor->catalogue.filteredFiles.size(); }
    juce::String pathOfRow (int row) const { return editor->catalogue.filteredFiles[(size_t) row].fullPath; }

    TempHome home;
    juce::File libraryFolder;
    std::unique_ptr<TessaroDetector::TessaroPlugin> player;
    std::unique_ptr<CorvantaEditor> editor;

private:
    struct Entry
    {
        juce::File file;
        double seconds;
    };
    std::vector<Entry> files;
};
} // namespace corvanta::test
