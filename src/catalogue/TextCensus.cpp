/*
 * Interns texts in an open-addressing table with linear probing: each slot holds a TextKey and an
 * entry index into the parallel texts, views, counts and firstSeen vectors, which entryOf extends
 * together. The slot count stays a power of two and grow doubles it once entries exceed half of
 * it, so a probe always reaches an empty slot.
 */
#include "catalogue/TextCensus.h"

namespace corvanta
{
TextKey::TextKey (std::string_view text)
    : length (text.size())
{
    const char* p = text.data();
    // From 8 to 16 bytes, the first and last eight bytes overlap and cover the whole text; a
    // 12-byte text puts bytes 4..7 in both.
    if (length >= 8)
    {
        std::memcpy (&head, p, 8);
        std::memcpy (&tail, p + length - 8, 8);
    }
    else if (length >= 4)
    {
        std::uint32_t first, last;
        std::memcpy (&first, p, 4);
        std::memcpy (&last, p + length - 4, 4);
        head = first;
        tail = last;
    }
    else if (length > 0)
    {
        // Bytes 0, length/2 and length-1 cover every byte of a one- to three-byte text; length 2
        // reads bytes 0, 1 and 1.
        head = (std::uint64_t) (unsigned char) p[0] | (std::uint64_t) (unsigned char) p[length / 2] << 8
               | (std::uint64_t) (unsigned char) p[length - 1] << 16;
    }
}

int TextCensus::entryOf (std::string_view text)
{
    const TextKey key (text);
    const auto slot = slotFor (text, key);
    if (slots[slot].entry != none)
        return slots[slot].entry;

    const int entry = (int) texts.size();
    slots[slot] = { key, entry };
    texts.push_back (juce::String::fromUTF8 (text.data(), (int) text.size()));
    views.push_back (bytesOf (texts.back()));
    counts.push_back (0);
    firstSeen.push_back (unseen);
    if (views.size() * 2 > slots.size())
        grow();
    return entry;
}

int TextCensus::find (std::string_view text) const
{
    return slots[slotFor (text, TextKey (text))].entry;
}

size_t TextCensus::slotFor (std::string_view text, const TextKey& key) const
{
    const auto mask = slots.size() - 1;
    for (auto i = key.hash() & mask;; i = (i + 1) & mask)
    {
        const auto& slot = slots[i];
        if (slot.entry == none)
            return i;
        if (slot.key == key && (key.length <= wholeKeyLength || views[(size_t) slot.entry] == text))
            return i;
    }
}

void TextCensus::grow()
{
    std::vector<Slot> old (slots.size() * 2);
    old.swap (slots);
    const auto mask = slots.size() - 1;
    for (const auto& slot : old)
    {
        if (slot.entry == none)
            continue;
        auto i = slot.key.hash() & mask;
        while (slots[i].entry != none)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
}
} // namespace corvanta
