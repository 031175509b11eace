#pragma once

#include "analysis/MIDIFileInfo.h"
#include "catalogue/Library.h"

#include <vector>

namespace corvanta
{
/** More than one library of the list carries this name. */
bool libraryNameShared (const std::vector<Library>& libraries, const juce::String& name);

/** A record belongs to a library when it carries the library's name. When two libraries
    share that name (two packs may both have a folder called "MIDI"), its file must also lie
    inside the library's folder, so that one never counts, shows or erases the other's
    records; the folder and the record's path are compared with "//", "." and ".."
    spelled out of both. */
bool belongsToLibrary (const MIDIFileInfo& record, const Library& library, bool nameShared);

/** The same test, finding out from the list whether the name is shared. */
bool belongsToLibrary (const MIDIFileInfo& record, const Library& library, const std::vector<Library>& libraries);

/** path inside folder (a file below it, not the folder itself), both in their normal form. */
bool isInsideFolder (const juce::String& path, const juce::String& folder);

/** An absolute path in the form the file system's walks give: no doubled or trailing "/",
    no "." or ".." components. Other texts stay as they are. */
juce::String normalisedPath (const juce::String& path);
} // namespace corvanta
