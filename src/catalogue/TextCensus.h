#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace corvanta
{
/** A string's UTF-8 bytes, read in place. */
inline std::string_view bytesOf (const juce::String& text)
{
    const char* raw = text.getCharPointer().getAddress();
    return { raw, std::strlen (raw) };
}

/** A text's length and up to sixteen of its bytes, read in place. For texts of up to
    sixteen bytes it is the whole text, so two of them are equal when their heads, tails
    and lengths are; longer ones are compared byte by byte as well. */
struct TextKey
{
    std::uint64_t head = 0, tail = 0;
    size_t length = 0;

    explicit TextKey (std::string_view text);

    size_t hash() const noexcept
    {
        auto h = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ length) * 0xBF58476D1CE4E5B9ull;
        return (size_t) (h ^ (h >> 31));
    }

    bool operator== (const TextKey& other) const noexcept
    {
        return head == other.head && tail == other.tail && length == other.length;
    }
};

/** Distinct texts, each with how often it was counted and where it was first seen. An
    open table: a menu rebuild looks texts up a million times over a large catalogue,
    mostly the same hundred or so, and a lookup reads only the text's own bytes. Entries
    are never removed; one whose count went back to 0 is simply not listed. */
class TextCensus
{
public:
    static constexpr int none = -1;
    /** The first-seen place of an entry that is not counted anywhere. */
    static constexpr std::uint64_t unseen = ~(std::uint64_t) 0;

    /** The entry of a text, made (uncounted) when it is new. */
    int entryOf (std::string_view text);

    /** The entry of a text, or none. */
    int find (std::string_view text) const;

    /** One more occurrence, seen at this place (smaller places were seen first). */
    void count (int entry, std::uint64_t place)
    {
        ++counts[(size_t) entry];
        if (place < firstSeen[(size_t) entry])
            firstSeen[(size_t) entry] = place;
    }

    size_t size() const noexcept { return texts.size(); }

    /** Owned copies: the table's views point into them. */
    std::vector<juce::String> texts;
    std::vector<int> counts;
    std::vector<std::uint64_t> firstSeen;

private:
    static constexpr size_t wholeKeyLength = 16;

    struct Slot
    {
        TextKey key { std::string_view() };
        int entry = none;
    };

    size_t slotFor (std::string_view text, const TextKey& key) const;
    void grow();

    std::vector<std::string_view> views;
    std::vector<Slot> slots = std::vector<Slot> (64);
};

/** Copies of a string share its storage, and the file-name tags are copies of one
    table's strings: remembering which census entry a storage address gave skips reading
    and hashing the text again for every record that carries it. Addresses stay unique
    only while the strings are alive, so one of these serves one pass over records that
    nothing changes meanwhile. */
class EntryByAddress
{
public:
    template <typename EntryOfText>
    int entryOf (const juce::String& text, EntryOfText&& entryOfText)
    {
        const char* address = text.getCharPointer().getAddress();
        const auto hash = (std::uint64_t) reinterpret_cast<std::uintptr_t> (address) * 0x9E3779B97F4A7C15ull;
        auto& slot = slots[(size_t) (hash >> (64 - bits))];
        if (slot.address != address)
            slot = { address, entryOfText (bytesOf (text)) };
        return slot.entry;
    }

private:
    struct Slot
    {
        const char* address = nullptr;
        int entry = TextCensus::none;
    };

    static constexpr int bits = 12;
    std::vector<Slot> slots = std::vector<Slot> ((size_t) 1 << bits);
};
} // namespace corvanta
