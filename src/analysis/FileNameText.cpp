/*
 * Turns a juce::String's stored UTF-8 bytes into code points for the file-name rules. utf8Bytes
 * exposes the raw bytes, and decodeUtf8 walks them with sequenceLength: each byte that starts no
 * well-formed sequence becomes U+FFFD, and decoding moves on by one byte. baseName and
 * containsWholeWord then work on the decoded text. No state is kept between calls.
 */
#include "analysis/FileNameText.h"

#include <cstring>

namespace corvanta::fileNameText
{
std::string_view utf8Bytes (const juce::String& text) noexcept
{
    const char* raw = text.toRawUTF8();
    // strlen stops at the first zero byte, so the view ends at the string's terminator.
    return { raw, std::strlen (raw) };
}

namespace
{
    constexpr char32_t replacementCharacter = 0xfffd;

    bool isContinuation (unsigned char byte) noexcept
    {
        // Continuation bytes have the form 10xxxxxx.
        return (byte & 0xc0) == 0x80;
    }

    /** Length of the well-formed sequence at the start of bytes (shortest form, no surrogate,
        at most U+10FFFF), or 0 when there is none. */
    size_t sequenceLength (std::string_view bytes, char32_t& codePoint) noexcept
    {
        const auto lead = (unsigned char) bytes[0];
        size_t length = 0;
        char32_t minimum = 0;

        if (lead < 0x80)
        {
            codePoint = lead;
            return 1;
        }
        // 0xc0 and 0xc1 are left out because they could only give values below 0x80, which are
        // overlong. Leads from 0xf5 up are left out because they could only give values above
        // U+10FFFF.
        if (lead >= 0xc2 && lead <= 0xdf)
        {
            length = 2;
            minimum = 0x80;
            codePoint = lead & 0x1f;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            minimum = 0x800;
            codePoint = lead & 0x0f;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            minimum = 0x10000;
            codePoint = lead & 0x07;
        }
        else
        {
            return 0;
        }

        // A sequence cut short by the end of the text is not well formed.
        if (bytes.size() < length)
            return 0;

        for (size_t i = 1; i < length; ++i)
        {
            const auto byte = (unsigned char) bytes[i];
            if (! isContinuation (byte))
                return 0;
            codePoint = (codePoint << 6) | (byte & 0x3f);
        }

        // E0 80 80 decodes to 0, below the 0x800 minimum, so it is rejected as overlong; ED A0 80
        // gives 0xD800, a surrogate, which is also rejected.
        if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return 0;
        return length;
    }
} // namespace

std::u32string decodeUtf8 (std::string_view bytes)
{
    std::u32string text;
    // Each code point uses at least one byte, so the byte count is an upper bound.
    text.reserve (bytes.size());

    while (! bytes.empty())
    {
        char32_t codePoint = 0;
        auto length = sequenceLength (bytes, codePoint);
        // Only one byte is skipped, so the next byte is tried again as a lead: C3 41 gives U+FFFD
        // and then 'A'.
        if (length == 0)
        {
            codePoint = replacementCharacter;
            length = 1;
        }
        text.push_back (codePoint);
        bytes.remove_prefix (length);
    }
    return text;
}

std::string_view baseName (std::string_view name) noexcept
{
    // "a.b.mid" gives "a.b", and ".mid" gives an empty view.
    const auto dot = name.rfind ('.');
    return dot == std::string_view::npos ? name : name.substr (0, dot);
}

std::u32string_view baseName (std::u32string_view name) noexcept
{
    const auto dot = name.rfind (U'.');
    return dot == std::u32string_view::npos ? name : name.substr (0, dot);
}

bool containsWholeWord (std::u32string_view text, std::u32string_view word) noexcept
{
    if (word.empty())
        return false;

    // Searching again from at + 1 tries every occurrence. For "C" in "Cm C", the match at 0 fails
    // because 'm' follows it, and the match at 3 succeeds.
    for (auto at = text.find (word); at != std::u32string_view::npos; at = text.find (word, at + 1))
    {
        const auto end = at + word.size();
        // Only ASCII letters block a match, so digits, "_", "-" and accented letters all count as
        // boundaries.
        const bool letterBefore = at > 0 && isLetter (text[at - 1]);
        const bool letterAfter = end < text.size() && isLetter (text[end]);
        if (! letterBefore && ! letterAfter)
            return true;
    }
    return false;
}
} // namespace corvanta::fileNameText
