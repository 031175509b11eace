#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** Text rules shared by the filter, the filter menus and the stored filter texts.
    The items of the key and tag filter boxes read "name (count)"; the cuts give the
    bare name back. */

/** Key box: "C Major (12)" -> "C Major", "D Dorian (Maj 2nd) (3)" -> "D Dorian (Maj 2nd)";
    only a blank plus a parenthesised run of digits (possibly none) at the end is cut. */
juce::String applyKeyCut (const juce::String& text);

/** Tag box: when the text holds "(" and ends with ")", everything from the first " (" on
    goes: "Deep House (4)" -> "Deep House". */
juce::String applyTagCut (const juce::String& text);

/** A record's key without the analysis's mode suffix: "A Minor (Maj 6th)" -> "A Minor". */
juce::String applyModeCut (const juce::String& key);

/** "name (count)", the text of a key or tag filter item. */
juce::String withCountSuffix (const juce::String& name, int count);
} // namespace corvanta
