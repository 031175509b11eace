/*
 * Checks and repairs strict UTF-8 by walking the bytes with sequenceLength, which accepts one
 * well-formed sequence at a time. isValid stops at the first rejected byte. appendValid copies
 * each valid run in one append and puts the replacement sequence in place of each rejected byte,
 * skipping only that byte.
 */
#include "catalogue/Utf8Text.h"

namespace corvanta::Utf8Text
{
namespace
{
    constexpr const char* replacement = "\xef\xbf\xbd";

    /** Length of the valid sequence at p (at most end - p bytes), or 0 when there is none. */
    size_t sequenceLength (const unsigned char* p, const unsigned char* end) noexcept
    {
        const auto lead = *p;
        if (lead >= 0x01 && lead < 0x80)
            return 1;

        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;
        // NUL, stray continuation bytes 0x80..0xbf, leads 0xc0..0xc1 and leads 0xf5..0xff all
        // reach the final else and give 0.
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            if (lead == 0xe0)
                low = 0xa0; // overlong
            else if (lead == 0xed)
                high = 0x9f; // surrogates
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            if (lead == 0xf0)
                low = 0x90; // overlong
            else if (lead == 0xf4)
                high = 0x8f; // above U+10FFFF
        }
        else
            return 0;

        // The length check comes before the reads, so a truncated sequence never reads past end.
        // The narrowed range of the first continuation byte rejects, for example, e0 80 80.
        if ((size_t) (end - p) < length || p[1] < low || p[1] > high)
            return 0;
        for (size_t i = 2; i < length; ++i)
            if (p[i] < 0x80 || p[i] > 0xbf)
                return 0;
        return length;
    }
} // namespace

bool isValid (const char* data, size_t size) noexcept
{
    auto* p = reinterpret_cast<const unsigned char*> (data);
    auto* end = p + size;
    while (p < end)
    {
        if (*p >= 0x01 && *p < 0x80)
        {
            ++p;
            continue;
        }
        const auto length = sequenceLength (p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

bool appendValid (std::string& out, const char* data, size_t size)
{
    auto* p = reinterpret_cast<const unsigned char*> (data);
    auto* end = p + size;
    bool allValid = true;
    while (p < end)
    {
        auto* run = p;
        for (size_t length; p < end && (length = sequenceLength (p, end)) > 0;)
            p += length;
        out.append (reinterpret_cast<const char*> (run), (size_t) (p - run));

        if (p < end)
        {
            out += replacement;
            allValid = false;
            // Only one byte is skipped. A trailing e2 82 therefore gives two replacements: e2
            // fails the length check, then 82 fails as a lead byte.
            ++p;
        }
    }
    return allValid;
}
} // namespace corvanta::Utf8Text
