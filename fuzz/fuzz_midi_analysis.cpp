// Feeds arbitrary bytes to the note analysis as a MIDI file on disk.
#include "analysis/NoteAnalysis.h"

#include <cstdio>
#include <ostream>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/corvanta-fuzz-" + std::to_string (::getpid()) + ".mid";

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
    return 0;
}
