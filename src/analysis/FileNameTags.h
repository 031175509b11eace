#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** The descriptive tags of a file name: a key or chord tag first, then vocabulary tags in
    table order, then a tempo tag. */
juce::StringArray extractTagsFromFilename (const juce::String& fileName);

/** True when word occurs in text with no ASCII letter directly before or after it. */
bool containsWholeWord (const juce::String& text, const juce::String& word);
} // namespace corvanta
