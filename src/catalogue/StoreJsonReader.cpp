/*
 * A recursive-descent JSON reader that turns a store's UTF-8 text into a juce::var tree of
 * DynamicObjects, Arrays, Strings, ints, int64s, doubles, bools and voids. One Parser walks the
 * pointer p toward end: parseRoot accepts only an object or an array (or blank text, which gives
 * void), and parseValue dispatches on a value's first character, recursing through parseObject and
 * parseArray. The depth counter is raised on entering each container and checked against maxDepth,
 * so deep nesting fails instead of exhausting the stack. Every string is decoded into the one
 * scratch buffer, which its caller must copy out before the next string is read.
 */
#include "catalogue/StoreJsonReader.h"

#include "catalogue/Utf8Append.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_map>

#include <locale.h>

namespace corvanta::StoreJsonReader
{
namespace
{
    // Blank covers space and every byte from tab to carriage return, vertical tab and form feed
    // included.
    bool isBlank (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    // Gives -1 for any byte that is not a hex digit, which readHex4 treats as failure.
    int hexValue (char c) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    class Parser
    {
    public:
        explicit Parser (std::string_view text)
            : p (text.data()), end (text.data() + text.size())
        {
        }

        bool parseRoot (juce::var& result)
        {
            skipBlanks();
            // Text holding only blanks parses as a void var rather than failing.
            if (p == end)
            {
                result = juce::var();
                return true;
            }
            const char c = *p++;
            if (c == '{')
                return parseObject (result);
            if (c == '[')
                return parseArray (result);
            return false;
        }

    private:
        const char* p;
        const char* end;
        int depth = 0;
        std::string scratch;
        /** Member names repeat in every record; each is made into an Identifier (a lookup in
            JUCE's locked global pool) only once. */
        std::unordered_map<std::string, juce::Identifier> names;

        void skipBlanks() noexcept
        {
            while (p < end && isBlank (*p))
                ++p;
        }

        bool parseValue (juce::var& result)
        {
            skipBlanks();
            if (p == end)
                return false;

            const char c = *p++;
            switch (c)
            {
                case '{':
                    return parseObject (result);
                case '[':
                    return parseArray (result);
                case '"':
                // Single-quoted strings are accepted as values, although member names must use
                // double quotes.
                case '\'':
                    if (! parseString (c))
                        return false;
                    result = juce::String::fromUTF8 (scratch.data(), (int) scratch.size());
                    return true;
                case '-':
                    // Blanks may stand between the minus sign and the digits, so "- 5" reads as
                    // -5.
                    skipBlanks();
                    return parseNumber (true, result);
                case 't':
                    return parseWord ("rue", true, result);
                case 'f':
                    return parseWord ("alse", false, result);
                case 'n':
                    if (! parseWord ("ull", false, result))
                        return false;
                    result = juce::var();
                    return true;
                default:
                    if (! isDigit (c))
                        return false;
                    // Steps back so parseNumber sees the first digit it must read.
                    --p;
                    return parseNumber (false, result);
            }
        }

        // Matches the rest of a literal byte by byte, so "tru" at the end of the text or "trux"
        // fails; for null the bool written here is then overwritten with void.
        bool parseWord (const char* rest, bool value, juce::var& result)
        {
            for (; *rest != 0; ++rest, ++p)
                if (p == end || *p != *rest)
                    return false;
            result = value;
            return true;
        }

        // On failure depth is left raised, which does not matter because the whole parse is then
        // abandoned.
        bool enter() noexcept { return ++depth <= maxDepth; }

        bool parseObject (juce::var& result)
        {
            if (! enter())
                return false;

            auto* object = new juce::DynamicObject();
            // The object is attached to result before it is filled, so a failed parse may leave a
            // partly built tree that parse discards.
            result = juce::var (object);
            auto& properties = object->getProperties();

            for (;;)
            {
                skipBlanks();
                if (p == end)
                    return false;
                const char c = *p++;
                if (c == '}')
                    break;
                // juce::Identifier does not take an empty name, so an empty member name fails the
                // parse.
                if (c != '"' || ! parseString ('"') || scratch.empty())
                    return false;

                // Each distinct name is made into an Identifier once per parse; later records
                // reuse the cached one.
                auto found = names.find (scratch);
                if (found == names.end())
                    found = names.emplace (scratch, juce::Identifier (juce::String::fromUTF8 (scratch.data(), (int) scratch.size()))).first;
                const auto name = found->second;

                skipBlanks();
                if (p == end || *p++ != ':')
                    return false;

                juce::var value;
                if (! parseValue (value))
                    return false;
                properties.set (name, std::move (value));

                skipBlanks();
                // After a comma the loop starts over, so a trailing comma before the closing brace
                // is accepted.
                if (p < end && *p == ',')
                {
                    ++p;
                    continue;
                }
                if (p < end && *p == '}')
                {
                    ++p;
                    break;
                }
                return false;
            }

            --depth;
            return true;
        }

        bool parseArray (juce::var& result)
        {
            if (! enter())
                return false;

            result = juce::var (juce::Array<juce::var>());
            auto* elements = result.getArray();

            for (;;)
            {
                skipBlanks();
                if (p == end)
                    return false;
                // Checked before parsing a value so that an empty array and a trailing comma both
                // close here.
                if (*p == ']')
                {
                    ++p;
                    break;
                }

                juce::var value;
                if (! parseValue (value))
                    return false;
                elements->add (std::move (value));

                skipBlanks();
                if (p < end && *p == ',')
                {
                    ++p;
                    continue;
                }
                if (p < end && *p == ']')
                {
                    ++p;
                    break;
                }
                return false;
            }

            --depth;
            return true;
        }

        bool readHex4 (juce::uint32& value) noexcept
        {
            // Fails without reading when fewer than four bytes remain, so a truncated escape
            // cannot run past end.
            if (end - p < 4)
                return false;
            value = 0;
            for (int i = 0; i < 4; ++i)
            {
                const int digit = hexValue (*p++);
                if (digit < 0)
                    return false;
                value = (value << 4) | (juce::uint32) digit;
            }
            return true;
        }

        /** Reads the rest of a string opened by quote into scratch. */
        bool parseString (char quote)
        {
            scratch.clear();
            for (;;)
            {
                auto* run = p;
                // Copies runs of plain bytes in one append rather than byte by byte; a NUL byte
                // ends the run and fails the string.
                while (p < end && *p != quote && *p != '\\' && *p != 0)
                    ++p;
                scratch.append (run, (size_t) (p - run));
                if (p == end || *p == 0)
                    return false;
                if (*p++ == quote)
                    return true;

                if (p == end)
                    return false;
                const char c = *p++;
                switch (c)
                {
                    case 'a':
                        scratch += '\a';
                        break;
                    case 'b':
                        scratch += '\b';
                        break;
                    case 'f':
                        scratch += '\f';
                        break;
                    case 'n':
                        scratch += '\n';
                        break;
                    case 'r':
                        scratch += '\r';
                        break;
                    case 't':
                        scratch += '\t';
                        break;
                    case 'u':
                        if (! parseUnicodeEscape())
                            return false;
                        break;
                    case 0:
                        return false;
                    default:
                    {
                        // Any other escaped character stands for itself, a multi-byte one whole.
                        scratch += c;
                        // Continuation bytes (10xxxxxx) that follow an escaped lead byte are
                        // copied too, so the escape never splits a UTF-8 character.
                        while (p < end && (*p & 0xc0) == 0x80)
                            scratch += *p++;
                        break;
                    }
                }
            }
        }

        bool parseUnicodeEscape()
        {
            juce::uint32 c;
            // An escaped U+0000 is rejected, so no decoded string holds a NUL.
            if (! readHex4 (c) || c == 0)
                return false;

            if (c >= 0xd800 && c <= 0xdbff && end - p >= 6 && p[0] == '\\' && p[1] == 'u')
            {
                auto* afterHigh = p;
                p += 2;
                juce::uint32 low;
                if (readHex4 (low) && low >= 0xdc00 && low <= 0xdfff)
                {
                    appendUtf8 (scratch, 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00));
                    return true;
                }
                // The second escape is not a low surrogate, so p goes back and that escape is read
                // again on its own later.
                p = afterHigh;
            }

            // A lone surrogate, high or low, cannot be encoded in UTF-8 and becomes U+FFFD.
            appendUtf8 (scratch, c >= 0xd800 && c <= 0xdfff ? 0xfffd : c);
            return true;
        }

        bool parseNumber (bool negative, juce::var& result)
        {
            auto* start = p;
            if (p == end || ! isDigit (*p))
                return false;

            juce::uint64 magnitude = 0;
            bool overflow = false;
            for (; p < end && isDigit (*p); ++p)
            {
                const auto digit = (juce::uint64) (*p - '0');
                // Sets overflow when magnitude * 10 + digit would exceed the uint64 maximum; the
                // flag stays set, and the number then falls back to a double.
                overflow = overflow || magnitude > (std::numeric_limits<juce::uint64>::max() - digit) / 10;
                magnitude = magnitude * 10 + digit;
            }

            const bool fraction = p < end && (*p == '.' || *p == 'e' || *p == 'E');
            if (fraction)
            {
                // Only the extent of the fraction and exponent is found here; readDouble converts
                // the digits.
                if (*p == '.')
                    for (++p; p < end && isDigit (*p); ++p)
                    {
                    }
                if (p < end && (*p == 'e' || *p == 'E'))
                {
                    ++p;
                    if (p < end && (*p == '+' || *p == '-'))
                        ++p;
                    for (; p < end && isDigit (*p); ++p)
                    {
                    }
                }
            }

            // The number must end at a blank, a separator or the end of the text, so "12abc" fails
            // rather than reading as 12.
            if (p < end && ! isBlank (*p) && *p != ',' && *p != '}' && *p != ']')
                return false;

            constexpr auto int64Limit = (juce::uint64) std::numeric_limits<juce::int64>::max();
            // A negative magnitude may be one past the int64 maximum: "-9223372036854775808" has
            // magnitude 2^63, and 0 - magnitude wraps to exactly the int64 minimum.
            if (! fraction && ! overflow && magnitude <= int64Limit + (negative ? 1 : 0))
            {
                const auto value = negative ? (juce::int64) (0 - magnitude) : (juce::int64) magnitude;
                // Magnitudes below 2^31 become int, so -2147483648 (magnitude 2^31) is stored as
                // int64 although it would fit an int.
                if (magnitude < ((juce::uint64) 1 << 31))
                    result = (int) value;
                else
                    result = value;
                return true;
            }

            // start points at the first digit, past the minus sign and any blanks, so the sign is
            // applied here.
            result = negative ? -readDouble (start, p) : readDouble (start, p);
            return true;
        }

        static double readDouble (const char* first, const char* last)
        {
            double value = 0.0;
            // from_chars ignores the process locale, so a locale that uses a decimal comma cannot
            // change the value read.
            if (std::from_chars (first, last, value).ec == std::errc::result_out_of_range)
            {
                // Beyond a double's range: what strtod gives (infinity, or 0 when too small).
                static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", nullptr);
                // strtod_l with the C locale gives the saturated result for out-of-range text,
                // where from_chars leaves value unchanged.
                value = strtod_l (std::string (first, last).c_str(), nullptr, cLocale);
            }
            return value;
        }
    };
} // namespace

bool parse (std::string_view text, juce::var& result)
{
    Parser parser (text);
    juce::var parsed;
    // A failed parse returns before result is touched, so the caller's var keeps what it held.
    if (! parser.parseRoot (parsed))
        return false;
    result = std::move (parsed);
    return true;
}
} // namespace corvanta::StoreJsonReader
