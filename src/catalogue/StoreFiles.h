#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace corvanta
{
/** Reading and writing the stores' files. Every outside file may be missing, a folder,
    unreadable, truncated or hostile: readers then give nothing, writers leave the old
    file as it was. */
namespace StoreFiles
{
    /** Replaces target with text: written to a temporary file next to it, which replaces the
        target in one rename only after every byte was written. False, with the target
        untouched, when anything fails or the target is a folder. */
    bool replaceWithText (const juce::File& target, const std::string& text);

    /** The same, for text that writeText streams out itself; it returns false on failure. */
    bool replaceWithStream (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeText);

    /** The text of a store that exists as a file (a byte-order mark dropped); empty when it
        is missing, a folder, unreadable or larger than any store could be. */
    juce::String readText (const juce::File& file);

    /** The parsed JSON of a store that exists as a file; a void var when it is missing, a
        folder, unreadable, nested deeper than any store is, or does not parse. */
    juce::var readJson (const juce::File& file);

    /** The lines of a text store (split at LF, CR LF or CR), empty lines included; empty
        when the file does not exist as a file. */
    juce::StringArray readLines (const juce::File& file);

    /** The text stores' form: every line followed by CR LF. */
    std::string joinLines (const juce::StringArray& lines);
} // namespace StoreFiles
} // namespace corvanta
