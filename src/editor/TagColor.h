#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvanta
{
/** The colour of a tag's pill in the file list, opaque. Category names ("Piano", "House",
    ...) match whole and case-insensitively first; then tempo tags, then key and scale tags
    by their scale word; then the longest category name the tag contains (the earlier row
    of the table on a tie); any other tag gets a hue from its text, the same on every run.
    @code
    auto colour = getTagColor ("Deep House");   // House's colour
    @endcode
*/
juce::Colour getTagColor (const juce::String& tag);
} // namespace corvanta
