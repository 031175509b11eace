#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

namespace corvanta
{
/** Walks a library folder for MIDI files one file at a time, so a walk can be spread over
    many timer ticks.

    Recursive, depth first in directory order, hidden entries included, symbolic links
    followed, except a link back to a folder that is already open above it (a cycle).
    Only regular files whose extension, ignoring case, is ".mid" or ".midi" are returned:
    a FIFO named "x.mid" would block whoever opens it. Entries whose names are not UTF-8,
    and folders that cannot be opened, are skipped. Each directory is read in full when entered, so deep trees hold no open
    descriptors. */
class LibraryWalker
{
public:
    explicit LibraryWalker (const juce::File& folder);
    ~LibraryWalker();

    enum class Outcome
    {
        /** The next MIDI file is in file. */
        found,
        /** Every entry has been seen. */
        finished,
        /** entryBudget entries were examined without finding one; call again later. */
        budgetSpent
    };

    /** Examines entries until it finds the next MIDI file, runs out of entries, or has used
        up entryBudget (which it lowers by the entries examined). */
    Outcome next (juce::File& file, int& entryBudget);

    /** The extension test: ".mid" or ".midi" in any letter case. */
    static bool hasMidiExtension (const char* name);

private:
    struct Folder;
    std::vector<std::unique_ptr<Folder>> open;

    void enter (std::string path);
    bool isOpenAbove (unsigned long long device, unsigned long long inode) const;

    JUCE_DECLARE_NON_COPYABLE (LibraryWalker)
};
} // namespace corvanta
