#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace corvanta
{
/** Parses a store's JSON into JUCE's var tree, taking what JUCE's own parser takes
    (single-quoted string values, unknown escapes as the character itself, anything after
    the root ignored), with two differences that keep hostile stores harmless: nesting
    deeper than maxDepth fails instead of recursing until the stack runs out, and \u
    escapes give valid UTF-8 (a surrogate pair is joined, a lone surrogate becomes U+FFFD). */
namespace StoreJsonReader
{
    /** Our stores nest four levels deep. */
    constexpr int maxDepth = 64;

    /** text must be valid UTF-8. An empty text, or one of blanks, gives a void result and
        true, as JUCE's parser does; a root that is neither an object nor an array fails. */
    bool parse (std::string_view text, juce::var& result);
} // namespace StoreJsonReader
} // namespace corvanta
