#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace corvanta
{
/** Writes the stores' JSON straight from the catalogue, in the layout of JUCE's multi-line
    JSON writer: two blanks per level, CR LF line breaks, "key": value members, an empty
    array as [], no line break after the last bracket. Unlike JUCE 7's writer, characters
    outside ASCII stay UTF-8 and doubles carry at most 15 decimal places, which is the
    stores' format. Streaming keeps a 100,000-record cache save free of a var tree.
    @code
    StoreJsonWriter json;
    json.beginObject();
    json.key ("cacheVersion").value (4);
    json.endObject();
    @endcode
*/
class StoreJsonWriter
{
public:
    StoreJsonWriter& beginObject();
    StoreJsonWriter& endObject();
    StoreJsonWriter& beginArray();
    StoreJsonWriter& endArray();

    /** Starts a member of the open object; follow it with a value or a begin call. */
    StoreJsonWriter& key (const char* name);

    StoreJsonWriter& value (const juce::String& text);
    StoreJsonWriter& value (bool flag);
    StoreJsonWriter& value (int number);
    StoreJsonWriter& value (juce::int64 number);
    StoreJsonWriter& value (double number);

    StoreJsonWriter() = default;

    /** Hands the text to sink in pieces of about a megabyte as it is written, so a large
        store never sits in memory whole (fresh pages cost more than the writing). */
    explicit StoreJsonWriter (juce::OutputStream& sink);

    /** Hands what is left to the sink; false when the sink failed at any point. */
    bool finish();

    /** The UTF-8 text written so far (all of it when there is no sink). */
    const std::string& getText() const noexcept { return text; }
    juce::String toString() const;

    /** A double as the stores write it: "120.0", "2.5", "1.0e6", "null" when not finite. */
    static juce::String formatDouble (double number);

private:
    struct Level
    {
        bool isArray = false;
        int count = 0;
    };

    std::string text;
    std::vector<Level> levels;
    juce::OutputStream* sink = nullptr;
    bool sinkFailed = false;

    void passToSinkWhenLarge();
    bool afterKey = false;

    void beforeValue();
    void writeIndent (size_t level);
    void writeEscaped (const juce::String& string);
};
} // namespace corvanta
