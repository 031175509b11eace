#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvanta
{
/** Walks a library folder for MIDI files one file at a time.

    Recursive, depth first in directory order, hidden entries included, symbolic links
    followed, except a link back to a folder that is already open above it (a cycle).
    Only regular files whose extension, ignoring case, is ".mid" or ".midi" are returned:
    a FIFO named "x.mid" would block whoever opens it. Entries whose names are not UTF-8,
    and folders that cannot be opened, are skipped. Each directory is read in full when
    entered, so deep trees hold no open descriptors.

    The folder is first read by the first call of next(), so a walker made on one thread
    does every read on the thread that walks it. */
class LibraryWalker
{
public:
    /** Called before each folder is read and each entry is checked, with its path. */
    using ReadHook = std::function<void (const std::string& path)>;

    explicit LibraryWalker (const juce::File& folder, ReadHook beforeRead = {});
    ~LibraryWalker();

    enum class Outcome
    {
        /** The next MIDI file's full path is in path. */
        found,
        /** Every entry has been seen. */
        finished,
        /** entryBudget entries were examined without finding one; call again later. */
        budgetSpent
    };

    /** Examines entries until it finds the next MIDI file, runs out of entries, or has used
        up entryBudget (which it lowers by the entries examined). */
    Outcome next (std::string& path, int& entryBudget);

    /** Files may have been missed for a reason that can pass: the folder could not be
        read, vanished or was replaced during the walk, a folder in it vanished before it
        was read, or the disk failed a read. A folder or entry that may not be read, or a
        link that leads nowhere, does not count: walking again would miss it again. Final
        once next() has said finished. */
    bool wasCutShort() const { return cutShort; }

    /** The extension test: ".mid" or ".midi" in any letter case. */
    static bool hasMidiExtension (const char* name);

private:
    struct Folder;
    std::vector<std::unique_ptr<Folder>> open;
    std::string root;
    unsigned long long rootDevice = 0, rootInode = 0;
    bool started = false, cutShort = false;
    ReadHook beforeRead;

    void enter (std::string path);
    void entryCheckFailed (int error, Folder& folder);
    bool isStill (const std::string& path, unsigned long long device, unsigned long long inode) const;
    bool isOpenAbove (unsigned long long device, unsigned long long inode) const;
    void rootChecked();

    JUCE_DECLARE_NON_COPYABLE (LibraryWalker)
};
} // namespace corvanta
