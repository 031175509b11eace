#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace corvanta
{
/** Reading and writing the stores' files. Every outside file may be missing, a folder, a
    device, unreadable, truncated or hostile: readers then give nothing, writers leave the
    old file as it was.

    A store that exists but was not wholly taken in (it could not be read, did not parse, is
    not valid UTF-8, or its content was of the wrong kind) is never replaced before it has
    been moved aside to "<name>.bak", one copy per store; when that cannot be done, the store
    is not written again in this run. Stores read whole, found missing or written here are
    replaced directly. */
namespace StoreFiles
{
    /** Replaces target with text: written to a temporary file next to it, which replaces the
        target in one rename only after every byte was written. False, with the target
        untouched, when anything fails, the target is a folder, or it could not be moved aside. */
    bool replaceWithText (const juce::File& target, const std::string& text);

    /** The same, for text that writeText streams out itself; it returns false on failure. */
    bool replaceWithStream (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeText);

    /** The text of a store that is a regular file (a byte-order mark dropped, bytes that are
        not UTF-8 replaced by U+FFFD); empty when it is missing, not a regular file,
        unreadable or larger than any store could be. Only regular files are opened. */
    juce::String readText (const juce::File& file);

    /** The parsed JSON of a store; a void var when it is missing, a folder, unreadable,
        nested deeper than any store is, or does not parse. */
    juce::var readJson (const juce::File& file);

    /** The lines of a text store (split at LF, CR LF or CR), empty lines included, a
        byte-order mark at the start of a line dropped. */
    juce::StringArray readLines (const juce::File& file);

    /** A store that was read but whose content the program could not use: it is moved aside
        before its next replacement. */
    void keepBeforeReplacing (const juce::File& store);

    /** Deletes the temporary files that saves interrupted by a crash left in the stores'
        folder: only regular files named as this program's temporary store files are. */
    void removeLeftoverTemporaryFiles (const juce::File& folder);

    /** The text stores' form: every line followed by CR LF. */
    std::string joinLines (const juce::StringArray& lines);
} // namespace StoreFiles
} // namespace corvanta
