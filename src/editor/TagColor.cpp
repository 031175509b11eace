/*
 * Colours tags from a category table that is built once on first use. The table keeps its rows in
 * order for the contained-name search, and a map keyed by lower-cased name for the whole-name
 * match. Each test in getTagColor returns as soon as it matches. A tag that no test matches gets a
 * hue hashed from its text.
 */
#include "editor/TagColor.h"

#include <unordered_map>
#include <vector>

namespace corvanta
{
namespace
{
    // A table row; its name is lower-cased once at build time, so matching never converts a row's
    // case again.
    struct CategoryColor
    {
        juce::String lowerName;
        juce::uint32 argb;
    };

    struct CategoryColors
    {
        /** In table order: on a tie between contained names the earlier row wins. */
        std::vector<CategoryColor> rows;
        // emplace never overwrites an entry, so if two rows lower-case to the same name, the
        // earlier row's colour is kept.
        std::unordered_map<juce::String, juce::uint32> byLowerName;
    };

    const CategoryColors& categoryColors()
    {
        // Painting asks for this on every pill of every repaint: built once.
        static const CategoryColors table = []
        {
            static constexpr std::pair<const char*, juce::uint32> entries[] {
                { "Piano", 0xff4a90d9 },
                { "Guitar", 0xffcc7744 },
                { "Bass", 0xff8844aa },
                { "Drums", 0xffaa4444 },
                { "Strings", 0xff44aa77 },
                { "Synth", 0xffcc44cc },
                { "Pad", 0xff6688cc },
                { "Lead", 0xffddaa44 },
                { "Organ", 0xff997755 },
                { "Brass", 0xffdd8844 },
                { "Choir", 0xffaa88cc },
                { "Vocal", 0xffee7799 },
                { "FX", 0xff66cccc },
                { "Keys", 0xff5599dd },
                { "Rhodes", 0xff6699bb },
                { "Sitar", 0xffcc9955 },
                { "808", 0xffee5544 },
                { "909", 0xffdd6655 },
                { "E-Piano", 0xff5588cc },
                { "Jazz", 0xffbb9955 },
                { "Rock", 0xffcc5555 },
                { "Pop", 0xffee77bb },
                { "Classical", 0xff88aa66 },
                { "Electronic", 0xff55ccee },
                { "Hip-Hop", 0xffeeaa33 },
                { "Hip Hop", 0xffeeaa33 },
                { "Trap", 0xffff6655 },
                { "EDM", 0xff55ddff },
                { "House", 0xff9966ff },
                { "Techno", 0xff6699ff },
                { "Ambient", 0xff77bbaa },
                { "Lo-Fi", 0xffaa9988 },
                { "Chords", 0xff55bb77 },
                { "Melody", 0xff77aadd },
                { "Arp", 0xffbb77cc },
                { "Loop", 0xffccaa55 },
                { "Riff", 0xffdd7755 },
                { "Fill", 0xff99bb44 },
                { "Break", 0xffee6644 },
                { "Drop", 0xff7744ee },
                { "Horns", 0xffddaa55 },
                { "Groove", 0xff66aa99 },
                { "Bassline", 0xff9955bb },
                { "Pluck", 0xff88cc77 },
                { "Kick", 0xffcc4455 },
                { "Snare", 0xffbb5566 },
                { "Hi-Hat", 0xffaaaa77 },
                { "Open Hat", 0xffbbbb88 },
                { "Crash", 0xffcccc99 },
                { "Clap", 0xffdd7788 },
                { "Riser", 0xff66ddcc },
                { "Acid", 0xff55ee55 },
                { "Reese", 0xffaa66bb },
                { "Stab", 0xffee7733 },
            };

            CategoryColors built;
            for (const auto& [name, argb] : entries)
            {
                const auto lower = juce::String (name).toLowerCase();
                built.rows.push_back ({ lower, argb });
                built.byLowerName.emplace (lower, argb);
            }
            return built;
        }();
        return table;
    }

    bool startsWithNoteName (const juce::String& lower)
    {
        // This is only a prefix test, and "a#" or "ab" already pass through "a". Any tag starting
        // with a letter from a to g passes here, so the scale-word test after it does most of the
        // narrowing.
        static const juce::StringArray noteNames { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b", "db", "eb", "gb", "ab", "bb" };
        for (const auto& note : noteNames)
            if (lower.startsWith (note))
                return true;
        return false;
    }

    bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
    {
        for (auto* word : words)
            if (text.contains (word))
                return true;
        return false;
    }

    juce::Colour scaleTagColor (const juce::String& lower)
    {
        // The first word found decides the colour, so "c minor sus4" takes the minor colour. A
        // scale word listed in neither test below, such as "dorian", gets the last colour.
        if (containsAny (lower, { "minor", "phrygian", "locrian" }))
            return juce::Colour (0xff55ccaa);
        if (lower.contains ("dim"))
            return juce::Colour (0xffcc6688);
        if (lower.contains ("dominant"))
            return juce::Colour (0xffffaa55);
        if (lower.contains ("sus"))
            return juce::Colour (0xffaacc77);
        if (lower.contains ("aug"))
            return juce::Colour (0xffdd88cc);
        return juce::Colour (0xff55aaff);
    }

    juce::Colour hashedColor (const juce::String& tag)
    {
        // Unsigned arithmetic wraps exactly as the 32-bit hash is meant to.
        juce::uint32 h = 0;
        for (auto p = tag.getCharPointer(); ! p.isEmpty();)
            h = h * 31u + (juce::uint32) p.getAndAdvance();
        return juce::Colour::fromHSV ((float) (h % 360u) / 360.0f, 0.5f, 0.75f, 1.0f);
    }
} // namespace

juce::Colour getTagColor (const juce::String& tag)
{
    const auto& table = categoryColors();
    const auto lower = tag.toLowerCase();

    if (auto exact = table.byLowerName.find (lower); exact != table.byLowerName.end())
        return juce::Colour (exact->second);

    // Any tag containing "bpm", such as "128 BPM", takes the tempo colour before the scale and
    // category tests run.
    if (lower.contains ("bpm"))
        return juce::Colour (0xff88aacc);

    // A key tag needs both a note-name start and a scale word. "F# Minor" passes and goes to
    // scaleTagColor. "Minor Groove" fails the start test and falls through to the category search.
    if (startsWithNoteName (lower)
        && containsAny (lower, { "major", "minor", "dorian", "phrygian", "lydian", "mixolydian", "locrian", "blues", "pent", "dominant", "dim", "sus", "aug" }))
        return scaleTagColor (lower);

    const CategoryColor* longest = nullptr;
    // Only a strictly longer name replaces the current pick, so on equal lengths the earlier row
    // stays. "acid house" contains "acid" (4 letters) and "house" (5 letters), so House wins.
    for (const auto& row : table.rows)
        if ((longest == nullptr || row.lowerName.length() > longest->lowerName.length()) && lower.contains (row.lowerName))
            longest = &row;
    if (longest != nullptr)
        return juce::Colour (longest->argb);

    // The tag is hashed as given, not lower-cased, so "Foo" and "foo" can get different hues.
    return hashedColor (tag);
}
} // namespace corvanta
