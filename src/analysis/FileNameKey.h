#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** The key a sample-pack file name carries ("Bass_Am_120.mid" gives "A Minor"): a note, one
    blank and "Major" or "Minor", or the empty text when the name gives none. */
juce::String extractKeyFromFilename (const juce::String& fileName);
} // namespace corvanta
