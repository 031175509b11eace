#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>

namespace corvanta
{
/** Reading and writing the stores' files. Every outside file may be missing, a folder, a
    device, unreadable, truncated or hostile: readers then give nothing, writers leave the
    old file as it was.

    A store that exists but was not wholly taken in (it could not be read, did not parse, is
    not valid UTF-8, its content was of the wrong kind, or it was left unread) is never
    replaced before it has been moved aside to "<name>.bak", one copy per store; when that
    cannot be done, the store is not written again in this run. Stores read whole, found
    missing or written here are replaced directly, and so is a store that another writer
    (a second instance of the program) replaced since with one that reads whole: the later
    save wins and the kept copy stays. */
namespace StoreFiles
{
    /** What one run of the program knows of the stores it looked at and wrote, and so which
        it may replace directly. The catalogue holds its own; whatever has none shares the
        process's. Reads and saves may run on different threads. */
    class ReplaceRules
    {
    public:
        ReplaceRules();
        ~ReplaceRules();

        static ReplaceRules& ofThisProcess();

        class State;
        State& state() const noexcept { return *kept; }

    private:
        std::unique_ptr<State> kept;

        JUCE_DECLARE_NON_COPYABLE (ReplaceRules)
    };

    /** Replaces target with text: written to a hidden temporary file next to it, named after
        this process, which replaces the target in one rename only after every byte was
        written. False, with the target untouched, when anything fails, the target is a
        folder, or it could not be moved aside. */
    bool replaceWithText (const juce::File& target, const std::string& text, ReplaceRules& rules = ReplaceRules::ofThisProcess());

    /** The same, for text that writeText streams out itself; it returns false on failure. */
    bool replaceWithStream (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeText, ReplaceRules& rules = ReplaceRules::ofThisProcess());

    /** The text of a store that is a regular file (a byte-order mark dropped, bytes that are
        not UTF-8 replaced by U+FFFD); empty when it is missing, not a regular file,
        unreadable or larger than any store could be. Only regular files are opened. */
    juce::String readText (const juce::File& file, ReplaceRules& rules = ReplaceRules::ofThisProcess());

    /** The parsed JSON of a store; a void var when it is missing, a folder, unreadable,
        nested deeper than any store is, or does not parse. */
    juce::var readJson (const juce::File& file, ReplaceRules& rules = ReplaceRules::ofThisProcess());

    /** The lines of a text store (split at LF, CR LF or CR), empty lines included, a
        byte-order mark at the start of a line dropped. */
    juce::StringArray readLines (const juce::File& file, ReplaceRules& rules = ReplaceRules::ofThisProcess());

    /** A store whose content the program could not use, or left unread: as it is now, it is
        moved aside before its next replacement (an empty file holds nothing to keep). */
    void keepBeforeReplacing (const juce::File& store, ReplaceRules& rules = ReplaceRules::ofThisProcess());

    /** Deletes the temporary files that saves cut short (a crash, a kill) left in the
        stores' folder, and only those: another instance's save in flight still lands
        (StoreTemporaryFiles::removeLeftovers). */
    void removeLeftoverTemporaryFiles (const juce::File& folder);

    /** The text stores' form: every line followed by CR LF. A line holding a line break
        (LF or CR, as a path may) is left out: no store gets a broken line. */
    std::string joinLines (const juce::StringArray& lines);
} // namespace StoreFiles
} // namespace corvanta
