/*
 * Converts a var member to a number or a flag with arithmetic that cannot go undefined: doubles go
 * through clamped, strings through digitsOf, and other kinds use var's own casts.
 */
#include "catalogue/StoreValues.h"

#include <cmath>
#include <limits>

namespace corvanta::StoreValues
{
namespace
{
    template <typename Int>
    Int clamped (double number)
    {
        if (std::isnan (number))
            return 0;
        // The comparisons use >= and <= on the converted limits, so a value equal to a rounded
        // limit is clamped rather than cast; for example, 1e30 gives the type's maximum.
        if (number >= (double) std::numeric_limits<Int>::max())
            return std::numeric_limits<Int>::max();
        if (number <= (double) std::numeric_limits<Int>::min())
            return std::numeric_limits<Int>::min();
        return (Int) number;
    }

    /** JUCE's getIntValue: blanks, a minus, then digits, wrapping in the unsigned type. */
    template <typename Int>
    Int digitsOf (const juce::String& text)
    {
        using Unsigned = std::make_unsigned_t<Int>;
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';
        if (negative)
            ++p;

        Unsigned value = 0;
        // Reading stops at the first non-digit, so "12abc" gives 12 and "  -7" gives -7. Overflow
        // wraps in the unsigned type, which is defined.
        for (auto c = p.getAndAdvance(); c >= '0' && c <= '9'; c = p.getAndAdvance())
            value = (Unsigned) (value * 10u + (Unsigned) (c - '0'));
        // The negation happens in the unsigned type, so "-0" and values past the limit never
        // overflow a signed number.
        return (Int) (negative ? (Unsigned) (0u - value) : value);
    }
} // namespace

juce::int64 toInt64 (const juce::var& value)
{
    if (value.isDouble())
        return clamped<juce::int64> ((double) value);
    if (value.isString())
        return digitsOf<juce::int64> (value.toString());
    return (juce::int64) value;
}

int toInt (const juce::var& value)
{
    if (value.isDouble())
        return clamped<int> ((double) value);
    if (value.isString())
        return digitsOf<int> (value.toString());
    return (int) value;
}

double toDouble (const juce::var& value)
{
    const auto number = (double) value;
    return std::isfinite (number) ? number : 0.0;
}

bool toBool (const juce::var& value)
{
    // A string is true when its digits read as nonzero, or when it says "true" or "yes" in any
    // case with blanks ignored: "2" and " Yes " are true, while "0" and "no" are false.
    if (value.isString())
        return digitsOf<int> (value.toString()) != 0 || value.toString().trim().equalsIgnoreCase ("true")
               || value.toString().trim().equalsIgnoreCase ("yes");
    return (bool) value;
}
} // namespace corvanta::StoreValues
