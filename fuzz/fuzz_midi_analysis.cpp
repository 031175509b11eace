// Feeds arbitrary bytes to the note analysis as a MIDI file on disk.
#include "analysis/NoteAnalysis.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include <unistd.h>

namespace
{
// In TMPDIR when it is set, so a run can be pointed at a folder of its own.
const std::string& temporaryPath()
{
    static const std::string path = []
    {
        const char* folder = std::getenv ("TMPDIR");
        return std::string (folder != nullptr && *folder != 0 ? folder : "/tmp")
               + "/corvanta-fuzz-" + std::to_string (::getpid()) + ".mid";
    }();
    return path;
}

void removeTemporaryFile() { std::remove (temporaryPath().c_str()); }
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The path is made before the exit handler is registered, so it outlives the handler.
    temporaryPath();
    std::atexit (removeTemporaryFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto& path = temporaryPath();
    if (auto* file = std::fopen (path.c_str(), "wb"))
    {
        std::fwrite (data, 1, size, file);
        std::fclose (file);
    }

    corvanta::MIDIFileInfo record;
    record.fileName = "fuzz.mid";
    record.fullPath = path;

    // A stream without a buffer swallows the diagnostic lines; crash reports still reach stderr.
    std::ostream silent (nullptr);
    corvanta::analyzeFile (record, silent);
    removeTemporaryFile();
    return 0;
}
