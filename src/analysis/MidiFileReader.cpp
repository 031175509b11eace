/*
 * Reads Standard MIDI Files from disk under a byte bound and an event bound and reports why a read
 * failed. RegularFile opens the path, learns whether it is a regular file and its size, and reads
 * its bytes. readFile refuses an oversized file before reading, hands the bytes to
 * CompactMidiFile::parse and maps its result onto an Outcome through outcomeOf. The juce::MidiFile
 * overload converts a successful compact read. statPath is a separate single stat for callers that
 * only need to know what is at a path.
 */
#include "analysis/MidiFileReader.h"

#include <optional>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    #include <cerrno>
    #include <fcntl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace corvanta
{
namespace
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    /** A descriptor opened without blocking, so that a FIFO or device swapped in for the file
        cannot hold up the open; whether it is a regular file is asked of the descriptor itself. */
    class RegularFile
    {
    public:
        // O_NONBLOCK keeps the open from waiting for a writer on a FIFO, and O_CLOEXEC keeps the
        // descriptor out of child processes.
        explicit RegularFile (const juce::File& file)
            : fd (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
        {
            struct stat info;
            // size stays -1 unless the open, fstat and the regular-file test all succeed, so
            // directories, FIFOs and devices are not open. A descriptor that was opened is still
            // closed by the destructor.
            if (fd >= 0 && ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
                size = (juce::int64) info.st_size;
        }

        ~RegularFile()
        {
            if (fd >= 0)
                ::close (fd);
        }

        // Copies are deleted because each one would close the same descriptor.
        RegularFile (const RegularFile&) = delete;
        RegularFile& operator= (const RegularFile&) = delete;

        bool isOpen() const noexcept { return size >= 0; }
        juce::int64 getSize() const noexcept { return size; }

        /** Up to getSize() bytes, fewer when the file ends sooner; nothing on a read error. */
        std::optional<juce::MemoryBlock> readAll() const
        {
            // The buffer is sized from the fstat size, so bytes added after the open are never
            // read.
            juce::MemoryBlock block ((size_t) size);
            size_t done = 0;
            while (done < block.getSize())
            {
                const auto got = ::read (fd, static_cast<char*> (block.getData()) + done, block.getSize() - done);
                // A read interrupted by a signal is retried.
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    return std::nullopt;
                // Zero means end of file; a file that shrank gives fewer bytes.
                if (got == 0)
                    break;
                done += (size_t) got;
            }
            // The block is trimmed to the bytes actually read.
            block.setSize (done);
            return block;
        }

    private:
        int fd;
        juce::int64 size = -1;
    };
#else
    class RegularFile
    {
    public:
        explicit RegularFile (const juce::File& f)
            : file (f), size (f.existsAsFile() ? f.getSize() : -1) {}

        bool isOpen() const noexcept { return size >= 0; }
        juce::int64 getSize() const noexcept { return size; }

        std::optional<juce::MemoryBlock> readAll() const
        {
            juce::FileInputStream stream (file);
            if (! stream.openedOk())
                return std::nullopt;
            juce::MemoryBlock block;
            // At most size bytes are read.
            stream.readIntoMemoryBlock (block, (ssize_t) size);
            return block;
        }

    private:
        juce::File file;
        juce::int64 size;
    };
#endif

    // notParsed breaks out to the shared return, which also handles any value outside the listed
    // enumerators.
    midiFileReader::Outcome outcomeOf (CompactMidiFile::Result result) noexcept
    {
        switch (result)
        {
            case CompactMidiFile::Result::read:
                return midiFileReader::Outcome::read;
            case CompactMidiFile::Result::tooManyEvents:
                return midiFileReader::Outcome::tooManyEvents;
            case CompactMidiFile::Result::notParsed:
                break;
        }
        return midiFileReader::Outcome::notParsed;
    }
} // namespace

bool midiFileReader::isRefusal (Outcome outcome) noexcept
{
    return outcome == Outcome::tooLarge || outcome == Outcome::tooManyEvents;
}

juce::String midiFileReader::refusalText (Outcome outcome)
{
    if (outcome == Outcome::tooLarge)
        return "more than " + juce::String ((juce::int64) maxFileBytes) + " bytes";
    if (outcome == Outcome::tooManyEvents)
        return "more than " + juce::String (maxEvents) + " events";
    return {};
}

bool midiFileReader::isRegularFile (const juce::File& file)
{
    // The descriptor is opened and closed only for this test, so the answer can change before a
    // later read.
    return RegularFile (file).isOpen();
}

midiFileReader::PathEntry midiFileReader::statPath (const juce::File& file)
{
    PathEntry entry;
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat info;
    // stat follows symbolic links, and entry is filled only when stat succeeds.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
    {
        entry.found = true;
        entry.directory = S_ISDIR (info.st_mode);
        entry.size = (juce::int64) info.st_size;
    }
    else
    {
        // Only these two errors mark the path absent. Errors such as EACCES leave found and absent
        // both false, meaning the state is unknown.
        entry.absent = errno == ENOENT || errno == ENOTDIR;
    }
#else
    entry.found = file.exists();
    // Here absent is simply "does not exist", so an unreadable path cannot be told apart from a
    // missing one.
    entry.absent = ! entry.found;
    entry.directory = file.isDirectory();
    entry.size = file.getSize();
#endif
    return entry;
}

midiFileReader::Outcome midiFileReader::readFile (const juce::File& file, CompactMidiFile& result)
{
    // Clearing first means nothing from an earlier use remains; on notParsed, parse may still
    // leave the tracks read before the fault.
    result.clear();
    const RegularFile source (file);
    if (! source.isOpen())
        return Outcome::notOpened;

    // The size is non-negative once the file is open, so the unsigned comparison is exact.
    if ((juce::uint64) source.getSize() > maxFileBytes)
        return Outcome::tooLarge;

    const auto bytes = source.readAll();
    // A read error is reported as notOpened, the same as a failed open.
    if (! bytes)
        return Outcome::notOpened;

    return outcomeOf (result.parse (static_cast<const juce::uint8*> (bytes->getData()), bytes->getSize(), maxEvents));
}

bool midiFileReader::readFile (const juce::File& file, juce::MidiFile& result, bool createMatchingNoteOffs)
{
    CompactMidiFile compact;
    const auto outcome = readFile (file, compact);
    // Any outcome but read gives an empty juce::MidiFile, so partial tracks from notParsed are
    // dropped.
    result = outcome == Outcome::read ? compact.toMidiFile (createMatchingNoteOffs) : juce::MidiFile();
    return outcome == Outcome::read;
}
} // namespace corvanta
