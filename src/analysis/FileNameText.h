#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace corvanta::fileNameText
{
/** Only A to Z and a to z are letters in file-name rules; accented letters are boundaries. */
constexpr bool isLetter (char32_t c) noexcept
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

constexpr char32_t toLowerAscii (char32_t c) noexcept
{
    return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
}

/** The string's UTF-8 bytes as stored. A name read from disk may hold invalid sequences, and
    JUCE's own character iteration can step past the terminator on those, so callers work on
    these bytes instead. */
std::string_view utf8Bytes (const juce::String& text) noexcept;

/** One code point per well-formed UTF-8 sequence and U+FFFD for each byte that starts none, so
    an ASCII byte is always its own character and no other byte ever reads as ASCII. */
std::u32string decodeUtf8 (std::string_view bytes);

/** Up to, not including, the last "."; the whole text when it has none. */
std::string_view baseName (std::string_view name) noexcept;
std::u32string_view baseName (std::u32string_view name) noexcept;

/** True when word occurs in text with no letter directly before or after it; every
    occurrence, overlapping ones included, is tried. An empty word is never found. */
bool containsWholeWord (std::u32string_view text, std::u32string_view word) noexcept;
} // namespace corvanta::fileNameText
