/*
 * Builds the stores' JSON in a std::string one call at a time. The begin and end calls push and
 * pop a Level on a stack, key marks that the next value belongs to a member, and beforeValue
 * writes the comma, line break and indent that an array element needs. Doubles are formatted by
 * appendDouble and strings by writeEscaped. With a sink, the text is handed over once it reaches
 * chunkSize after an object closes, and finish hands over the rest; without a sink, getText and
 * toString give the whole document.
 */
#include "catalogue/StoreJsonWriter.h"

#include "catalogue/Utf8Text.h"

#include <cmath>
#include <cstdio>

namespace corvanta
{
namespace
{
    constexpr const char* lineBreak = "\r\n";
    constexpr size_t indentSize = 2;
    // 1 << 20 bytes; the constructor reserves this plus 4096, so the text can pass the threshold
    // by a little before a hand-over without the string growing.
    constexpr size_t chunkSize = 1 << 20;

    /** JUCE's float trimming for a plain decimal: trailing zeros go, one digit stays after
        the point ("2.500" -> "2.5", "3.000" -> "3.0"). */
    void trimTrailingZeros (std::string& number)
    {
        const auto point = number.find ('.');
        if (point == std::string::npos)
            return;

        auto end = number.size();
        // Stops two places past the point: "12.340" becomes "12.34", and "3.000" keeps its "3.0".
        while (end > point + 2 && number[end - 1] == '0')
            --end;
        number.resize (end);
    }

    /** JUCE's decimal places by magnitude, capped at the stores' 15. */
    int decimalPlacesFor (double magnitude)
    {
        // The places shrink as the integer digits grow. For example, 2.5 prints as
        // "2.500000000000000" with 15 places, and trimTrailingZeros makes it "2.5".
        if (magnitude < 10.0)
            return 15;
        if (magnitude < 100.0)
            return 14;
        if (magnitude < 1000.0)
            return 13;
        if (magnitude < 10000.0)
            return 12;
        if (magnitude < 100000.0)
            return 11;
        return 10;
    }

    void appendDouble (std::string& out, double number)
    {
        if (! std::isfinite (number))
        {
            out += "null";
            return;
        }

        const auto magnitude = std::abs (number);

        // Very large and very small numbers take JUCE's exponent form ("1.0e6", "0.0").
        if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        {
            // juce::var produces the exponent form, so these numbers match what JUCE itself
            // writes.
            out += juce::var (number).toString().toStdString();
            return;
        }

        char buffer[64];
        // The magnitude is below 1e6 here, so the cast to int cannot overflow; a whole number such
        // as 120 passes this test and prints as "120.0".
        if ((double) (int) number == number)
            std::snprintf (buffer, sizeof (buffer), "%.1f", number);
        else
            std::snprintf (buffer, sizeof (buffer), "%.*f", decimalPlacesFor (magnitude), number);

        std::string digits (buffer);
        // A C locale with a decimal comma must not leak into the stores.
        for (auto& c : digits)
            if (c == ',')
                c = '.';
        trimTrailingZeros (digits);
        out += digits;
    }
} // namespace

StoreJsonWriter::StoreJsonWriter (juce::OutputStream& output)
    : sink (&output)
{
    text.reserve (chunkSize + 4096);
}

void StoreJsonWriter::passToSinkWhenLarge()
{
    if (sink != nullptr && text.size() >= chunkSize)
    {
        // A failure sticks: sinkFailed stays true even if later writes succeed, so finish reports
        // it. The text is cleared either way.
        sinkFailed = ! sink->write (text.data(), text.size()) || sinkFailed;
        text.clear();
    }
}

bool StoreJsonWriter::finish()
{
    if (sink != nullptr && ! text.empty())
    {
        sinkFailed = ! sink->write (text.data(), text.size()) || sinkFailed;
        text.clear();
    }
    return ! sinkFailed;
}

StoreJsonWriter& StoreJsonWriter::beginObject()
{
    beforeValue();
    text += '{';
    text += lineBreak;
    // A fresh object level with no members; key counts them and decides on the comma.
    levels.push_back ({ false, 0 });
    return *this;
}

StoreJsonWriter& StoreJsonWriter::endObject()
{
    jassert (! levels.empty() && ! levels.back().isArray);
    const bool hadMembers = levels.back().count > 0;
    levels.pop_back();
    // An empty object has already had its line broken by beginObject, so it comes out as "{", CR
    // LF, the indent, then "}".
    if (hadMembers)
        text += lineBreak;
    writeIndent (levels.size());
    text += '}';
    passToSinkWhenLarge();
    return *this;
}

StoreJsonWriter& StoreJsonWriter::beginArray()
{
    beforeValue();
    text += '[';
    // No line break yet: beforeValue writes it for the first element, so an empty array stays
    // "[]".
    levels.push_back ({ true, 0 });
    return *this;
}

StoreJsonWriter& StoreJsonWriter::endArray()
{
    jassert (! levels.empty() && levels.back().isArray);
    const bool hadElements = levels.back().count > 0;
    levels.pop_back();
    if (hadElements)
    {
        text += lineBreak;
        writeIndent (levels.size());
    }
    text += ']';
    return *this;
}

StoreJsonWriter& StoreJsonWriter::key (const char* name)
{
    jassert (! levels.empty() && ! levels.back().isArray && ! afterKey);
    auto& level = levels.back();
    // The first member gets no comma; each later one gets a comma and a line break.
    if (level.count++ > 0)
    {
        text += ',';
        text += lineBreak;
    }
    writeIndent (levels.size());
    // Member names are the stores' own plain ASCII constants: nothing to escape.
    text += '"';
    text += name;
    text += "\": ";
    afterKey = true;
    return *this;
}

void StoreJsonWriter::beforeValue()
{
    // A value after a key stays on the key's line, so no separator is written; the flag is cleared
    // for the next member.
    if (afterKey)
    {
        afterKey = false;
        return;
    }

    // The root value has no enclosing level and needs no separator.
    if (levels.empty())
        return;

    auto& level = levels.back();
    jassert (level.isArray);
    // The first element gets only a line break, later ones a comma as well; a value inside an
    // object without a key trips the jassert above.
    text += level.count++ > 0 ? ",\r\n" : lineBreak;
    writeIndent (levels.size());
}

void StoreJsonWriter::writeIndent (size_t level)
{
    text.append (level * indentSize, ' ');
}

StoreJsonWriter& StoreJsonWriter::value (const juce::String& string)
{
    beforeValue();
    writeEscaped (string);
    return *this;
}

StoreJsonWriter& StoreJsonWriter::value (bool flag)
{
    beforeValue();
    text += flag ? "true" : "false";
    return *this;
}

StoreJsonWriter& StoreJsonWriter::value (int number)
{
    // Widened, so ints and int64s are printed the same way.
    return value ((juce::int64) number);
}

StoreJsonWriter& StoreJsonWriter::value (juce::int64 number)
{
    beforeValue();
    text += std::to_string (number);
    return *this;
}

StoreJsonWriter& StoreJsonWriter::value (double number)
{
    beforeValue();
    appendDouble (text, number);
    return *this;
}

void StoreJsonWriter::writeEscaped (const juce::String& string)
{
    static constexpr const char* hex = "0123456789abcdef";

    const auto* p = reinterpret_cast<const unsigned char*> (string.toRawUTF8());
    text += '"';

    for (;;)
    {
        // Runs of plain characters, multi-byte UTF-8 included, go through in one append;
        // bytes that are not UTF-8 become U+FFFD, so a store is always valid UTF-8.
        const auto* run = p;
        bool plainAscii = true;
        // The run stops at a control byte, a quote, a backslash, DEL or the terminating 0. Only a
        // run holding a byte of 0x80 or above goes through Utf8Text::appendValid.
        for (; *p >= 0x20 && *p != '"' && *p != '\\' && *p != 0x7f; ++p)
            plainAscii = plainAscii && *p < 0x80;
        if (plainAscii)
            text.append (reinterpret_cast<const char*> (run), (size_t) (p - run));
        else
            Utf8Text::appendValid (text, reinterpret_cast<const char*> (run), (size_t) (p - run));

        // c is the byte that ended the run; the string's terminating 0 closes the quote and ends
        // the loop.
        const auto c = *p++;
        switch (c)
        {
            case 0:
                text += '"';
                return;
            case '"':
                text += "\\\"";
                break;
            case '\\':
                text += "\\\\";
                break;
            case '\b':
                text += "\\b";
                break;
            case '\f':
                text += "\\f";
                break;
            case '\t':
                text += "\\t";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\n':
                text += "\\n";
                break;
            default:
                text += "\\u00";
                text += hex[c >> 4];
                text += hex[c & 15];
                break;
        }
    }
}

juce::String StoreJsonWriter::toString() const
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

juce::String StoreJsonWriter::formatDouble (double number)
{
    std::string result;
    // Uses the same formatting as value (double), without needing a writer.
    appendDouble (result, number);
    return juce::String (result);
}
} // namespace corvanta
