#pragma once

#include "analysis/MIDIFileInfo.h"
#include "catalogue/Library.h"

namespace corvanta
{
/** A record belongs to a library when it carries the library's name and its file lies
    inside the library's folder: two packs may both have a folder called "MIDI", and one
    must never count, show or erase the other's records. */
bool belongsToLibrary (const MIDIFileInfo& record, const Library& library);
} // namespace corvanta
