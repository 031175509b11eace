#pragma once

#include <juce_core/juce_core.h>

#include <ctime>
#include <string>

#include <sys/types.h>

namespace corvanta::StoreTemporaryFiles
{
/** No save of a store takes this long, so a temporary file untouched for longer is left
    over whatever its name says: a process id can be reused. */
constexpr time_t longestSaveSeconds = 10 * 60;

/** The hidden name of a temporary file, beside the file named fileName, that the process
    pid writes before renaming it over that file: "." + fileName + "." + pid + "-" + serial
    + ".tmp". The process id lets a start tell another instance's save in flight from what
    a crash left. */
std::string nameFor (const std::string& fileName, pid_t pid, unsigned serial);

/** A temporary file beside a target, created empty by this process alone under a name of
    nameFor's form; deleted when destroyed unless it was renamed away. */
class Temporary
{
public:
    explicit Temporary (const juce::File& target);
    ~Temporary();

    /** False when no file could be made (a read-only folder, a full disk). */
    bool wasCreated() const noexcept { return created; }
    const juce::File& getFile() const noexcept { return file; }

    /** The file was renamed over its target: nothing is left to delete. */
    void renamed() noexcept { created = false; }

private:
    juce::File file;
    bool created = false;

    JUCE_DECLARE_NON_COPYABLE (Temporary)
};

/** Deletes the temporary files of the stores in folder that no running writer can still
    rename: those whose process is gone, and those untouched for longestSaveSeconds (the
    only test for names of the form earlier versions gave them, which hold no process id).
    Only regular files named as a store's temporary files are looked at. */
void removeLeftovers (const juce::File& folder);
} // namespace corvanta::StoreTemporaryFiles
