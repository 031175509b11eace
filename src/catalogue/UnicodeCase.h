#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace corvanta
{
juce::juce_wchar foldNonAsciiCase (juce::juce_wchar c) noexcept;

/** Unicode lower case of one character for every script, whatever the process's locale
    (final sigma and long s fold to their plain forms, as case folding does). */
inline juce::juce_wchar foldCase (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    return foldNonAsciiCase (c);
}

/** foldCase of every character. */
juce::String foldCase (const juce::String& text);

/** What a file name sorts by in the name order, worked out once per record so that
    sorting a large catalogue compares bytes only.

    primary: each character case-folded, then a Latin letter with accents reduced to its
    base letter (ligatures and sharp s to two letters) and ASCII letters in upper case, as
    UTF-8, whose byte order is code point order; so digits and "-" come before letters,
    "_" after them, and "École" stands among the E names. secondary: the same without the
    accent reduction, empty when equal to primary; it only orders names whose primary
    keys are equal, so "ecole" comes before "école". */
struct NameSortKey
{
    std::string primary;
    std::string secondary;
};

NameSortKey makeNameSortKey (const juce::String& name);

/** <0, 0 or >0: primary keys first, then secondary; a key that begins another comes
    first. Names that differ only in letter case compare equal. */
int compareNameSortKeys (const NameSortKey& a, const NameSortKey& b) noexcept;
} // namespace corvanta
