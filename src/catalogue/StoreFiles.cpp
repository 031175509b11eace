#include "catalogue/StoreFiles.h"
#include "catalogue/StoreJsonReader.h"
#include "catalogue/StoreTemporaryFiles.h"
#include "catalogue/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta::StoreFiles
{
namespace
{
    // A 100,000-record cache is about 60 MB; a store of gigabytes is not one of ours, and
    // reading it whole could exhaust memory.
    constexpr size_t maxStoreBytes = (size_t) 1 << 30;

    /** What stood at a store's path when this run looked at it, took it in or wrote it. */
    struct Identity
    {
        bool present = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        struct timespec modified = {};

        static Identity of (const struct stat& info)
        {
            return { true, info.st_dev, info.st_ino, info.st_size, info.st_mtim };
        }

        /** What the path names now: the file a link leads to, else the link itself. */
        static Identity at (const std::string& path)
        {
            struct stat info;
            if (::stat (path.c_str(), &info) == 0 || ::lstat (path.c_str(), &info) == 0)
                return of (info);
            return {};
        }

        bool operator== (const Identity& other) const
        {
            return present == other.present && device == other.device && inode == other.inode && size == other.size
                   && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
        }

        bool operator!= (const Identity& other) const { return ! operator== (other); }
    };

    enum class Replace
    {
        directly,
        afterSettingAside,
        ifStillUsable
    };
} // namespace

/** Which stores this run may replace without moving them aside first: those that are still
    what it read whole or wrote, and those that do not exist. Which it looked at without
    taking them in: those are kept, unless another writer has replaced them since. And which
    it may not replace at all: their setting aside failed. */
class ReplaceRules::State
{
public:
    /** The store as it is now is what this run holds. */
    void noteTaken (const std::string& path)
    {
        const auto now = Identity::at (path);
        const std::lock_guard<std::mutex> lock (mutex);
        blocked.erase (path);
        if (now.present)
            taken[path] = now;
        else
            taken.erase (path);
    }

    void noteTaken (const std::string& path, const struct stat& info)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        blocked.erase (path);
        taken[path] = Identity::of (info);
    }

    /** The store as it is now (missing included) was looked at and not taken in. */
    void noteSeen (const std::string& path)
    {
        const auto now = Identity::at (path);
        const std::lock_guard<std::mutex> lock (mutex);
        blocked.erase (path);
        taken.erase (path);
        seen[path] = now;
    }

    Replace howToReplace (const std::string& path)
    {
        const auto now = Identity::at (path);
        if (! now.present)
            return Replace::directly;

        const std::lock_guard<std::mutex> lock (mutex);
        const auto held = taken.find (path);
        if (held != taken.end())
            return held->second == now ? Replace::directly : Replace::ifStillUsable;

        // Unchanged since this run looked: what the user had, and this run did not take in.
        const auto looked = seen.find (path);
        return looked != seen.end() && looked->second != now ? Replace::ifStillUsable : Replace::afterSettingAside;
    }

    bool isBlocked (const std::string& path)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return blocked.count (path) > 0;
    }

    void block (const std::string& path)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        blocked.insert (path);
    }

private:
    std::mutex mutex;
    std::map<std::string, Identity> taken, seen;
    std::set<std::string> blocked;
};

ReplaceRules::ReplaceRules()
    : kept (std::make_unique<State>()) {}
ReplaceRules::~ReplaceRules() = default;

ReplaceRules& ReplaceRules::ofThisProcess()
{
    static ReplaceRules rules;
    return rules;
}

namespace
{
    std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

    bool entryExists (const std::string& path)
    {
        struct stat info;
        return ::lstat (path.c_str(), &info) == 0;
    }

    enum class Read
    {
        missing,
        notRegular,
        failed,
        read
    };

    /** The bytes of a regular file, at most maxStoreBytes. A FIFO or device is never opened:
        opening a FIFO blocks, and a device can have no end. */
    Read readBytes (const std::string& path, std::string& bytes, struct stat& info)
    {
        if (::stat (path.c_str(), &info) != 0)
        {
            const bool absent = errno == ENOENT || errno == ENOTDIR;
            if (entryExists (path))
                return Read::notRegular;
            return absent ? Read::missing : Read::failed;
        }
        if (! S_ISREG (info.st_mode))
            return Read::notRegular;
        if ((juce::uint64) info.st_size > maxStoreBytes)
            return Read::failed;

        // O_NONBLOCK: should a FIFO have taken the file's place since the check, opening it
        // does not wait for a writer; fstat then turns it away.
        const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return Read::failed;

        auto outcome = Read::failed;
        if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
        {
            bytes.clear();
            bytes.reserve (std::min ((size_t) info.st_size, maxStoreBytes) + 1);

            // The size bound holds while reading: the file may grow, or lie about its size.
            char buffer[1 << 16];
            for (;;)
            {
                const auto got = ::read (fd, buffer, sizeof (buffer));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0 || bytes.size() + (size_t) got > maxStoreBytes)
                    break;
                if (got == 0)
                {
                    outcome = Read::read;
                    break;
                }
                bytes.append (buffer, (size_t) got);
            }
        }
        ::close (fd);
        return outcome;
    }

    /** The store's text as valid UTF-8 (without a byte-order mark) in text; false when the
        store exists but could not be taken in whole. */
    bool readStoreText (const std::string& path, std::string& text, Read& outcome, struct stat& info)
    {
        std::string bytes;
        outcome = readBytes (path, bytes, info);
        text.clear();

        if (outcome != Read::read)
            return outcome == Read::missing;

        size_t start = bytes.compare (0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
        if (Utf8Text::isValid (bytes.data() + start, bytes.size() - start))
        {
            text = start == 0 ? std::move (bytes) : bytes.substr (start);
            return true;
        }
        Utf8Text::appendValid (text, bytes.data() + start, bytes.size() - start);
        return false;
    }

    /** The same, noting the outcome for the store's replacement. */
    bool readStoreText (const juce::File& file, std::string& text, bool& exists, ReplaceRules& rules)
    {
        const auto path = pathOf (file);
        Read outcome;
        struct stat info;
        const bool whole = readStoreText (path, text, outcome, info);
        exists = outcome != Read::missing;

        if (whole && outcome == Read::read)
            rules.state().noteTaken (path, info);
        else
            rules.state().noteSeen (path);
        return whole;
    }

    bool isJsonStore (const std::string& path) { return juce::String (path).endsWith (".json"); }

    /** The store reads whole as UTF-8 and, for a JSON store, parses: a store another
        instance wrote, which the next start can read. */
    bool readsWhole (const std::string& path)
    {
        std::string text;
        Read outcome;
        struct stat info;
        if (! readStoreText (path, text, outcome, info) || outcome != Read::read)
            return false;
        juce::var parsed;
        return ! isJsonStore (path) || StoreJsonReader::parse (text, parsed);
    }
} // namespace

bool replaceWithStream (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeText, ReplaceRules& replaceRules)
{
    if (target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

    auto& rules = replaceRules.state();
    const auto to = pathOf (target);
    if (rules.isBlocked (to))
        return false;

    StoreTemporaryFiles::Temporary temporary (target);
    if (! temporary.wasCreated())
        return false;
    {
        // Unbuffered, so every write's outcome is known before the rename; like JUCE's own
        // replaceWithText, no fsync (it would cost more than the whole save).
        juce::FileOutputStream out (temporary.getFile(), 0);
        if (out.failedToOpen())
            return false;
        if (! writeText (out) || out.getStatus().failed())
            return false;
    }

    // What the user had and this run could not read stays beside the new store. A store
    // another instance wrote since is not moved over the kept copy: the later save wins.
    const auto copy = to + ".bak";
    const auto how = rules.howToReplace (to);
    const bool setAside = how == Replace::afterSettingAside || (how == Replace::ifStillUsable && ! readsWhole (to));
    if (setAside && std::rename (to.c_str(), copy.c_str()) != 0)
    {
        rules.block (to);
        return false;
    }

    // rename() swaps the file in one step: a crash leaves either the old or the new store.
    const auto from = pathOf (temporary.getFile());
    if (std::rename (from.c_str(), to.c_str()) != 0)
    {
        if (setAside)
            std::rename (copy.c_str(), to.c_str());
        return false;
    }
    temporary.renamed();

    rules.noteTaken (to);
    return true;
}

bool replaceWithText (const juce::File& target, const std::string& text, ReplaceRules& rules)
{
    return replaceWithStream (
        target, [&text] (juce::OutputStream& out)
        { return text.empty() || out.write (text.data(), text.size()); },
        rules);
}

juce::String readText (const juce::File& file, ReplaceRules& rules)
{
    std::string text;
    bool exists = false;
    readStoreText (file, text, exists, rules);
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

juce::var readJson (const juce::File& file, ReplaceRules& rules)
{
    std::string text;
    bool exists = false;
    const bool whole = readStoreText (file, text, exists, rules);
    if (! exists)
        return {};

    // Bytes that were not UTF-8 leave the rest readable: one file's odd name must not cost
    // every other record. The original is still kept before the store is replaced.
    juce::var result;
    const bool parsed = StoreJsonReader::parse (text, result);
    if (! parsed || ! whole)
        keepBeforeReplacing (file, rules);
    return parsed ? result : juce::var();
}

juce::StringArray readLines (const juce::File& file, ReplaceRules& rules)
{
    // A byte-order mark opening a line goes, as it goes at the start of the file: a line
    // written first with one would otherwise lose it at the next read, and no path starts so.
    juce::StringArray lines;
    lines.addLines (readText (file, rules));
    for (auto& line : lines)
        if (line[0] == 0xfeff)
            line = line.substring (1);
    return lines;
}

void keepBeforeReplacing (const juce::File& store, ReplaceRules& rules)
{
    // An empty file holds nothing to keep.
    struct stat info;
    const auto path = pathOf (store);
    if (::lstat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && info.st_size == 0)
        rules.state().noteTaken (path, info);
    else
        rules.state().noteSeen (path);
}

void removeLeftoverTemporaryFiles (const juce::File& folder)
{
    StoreTemporaryFiles::removeLeftovers (folder);
}

std::string joinLines (const juce::StringArray& lines)
{
    std::string text;
    for (auto& line : lines)
    {
        // Read back, such a line would be two lines, neither of them the text.
        if (line.containsAnyOf ("\r\n"))
            continue;
        Utf8Text::appendValid (text, line.toRawUTF8(), line.getNumBytesAsUTF8());
        text += "\r\n";
    }
    return text;
}
} // namespace corvanta::StoreFiles
