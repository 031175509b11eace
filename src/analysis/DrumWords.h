#pragma once

#include "analysis/MIDIFileInfo.h"

namespace corvanta
{
/** True when the record looks like a drum pattern: one of its tags, else its file name
    (extension included), holds a drum word as a whole word, ignoring case. Decides whether
    a preview plays on the drum engine or on the piano. */
bool looksLikeDrumFile (const MIDIFileInfo& record);
} // namespace corvanta
