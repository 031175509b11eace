/*
 * Reads a musical key from a file name. The name is decoded to code points, cut to its base name
 * and ASCII-lowered. Four searches then run in a fixed order, and the first that finds anything
 * wins: short minor forms such as "am", short major forms such as "cmaj", spelled-out forms such
 * as "cminor", and last a lone note letter judged by the tokens around it. The result is the note,
 * one blank and "Major" or "Minor", or an empty string.
 */
#include "analysis/FileNameKey.h"

#include "analysis/FileNameText.h"

#include <array>
#include <optional>
#include <vector>

namespace corvanta
{
namespace
{
    using fileNameText::isLetter;

    // The scale always points at the literal "Minor" or "Major".
    struct NameKey
    {
        juce::String note;
        const char* scale;
    };

    // The pattern is lower case; the note is spelt as it appears in the result, such as "Db".
    struct LongPattern
    {
        std::u32string_view pattern;
        const char* note;
    };

    // substr clamps to the text's length, so a text shorter than the prefix compares unequal.
    bool startsWith (std::u32string_view text, std::u32string_view prefix) noexcept
    {
        return text.substr (0, prefix.size()) == prefix;
    }

    bool endsWith (std::u32string_view text, std::u32string_view suffix) noexcept
    {
        return text.size() >= suffix.size() && text.substr (text.size() - suffix.size()) == suffix;
    }

    juce::String toNoteName (std::u32string_view text)
    {
        juce::String note;
        for (auto c : text)
            note += (juce::juce_wchar) c;
        return note;
    }

    char32_t toUpperAscii (char32_t c) noexcept
    {
        return (c >= U'a' && c <= U'z') ? c - (U'a' - U'A') : c;
    }

    // Strips "maj", then "m". Only the first character is upper-cased, so a flat keeps its
    // lower-case "b": "c#m" gives "C#", and "bbmaj" gives "Bb".
    juce::String noteFromPattern (std::u32string_view entry)
    {
        if (endsWith (entry, U"maj"))
            entry.remove_suffix (3);
        if (endsWith (entry, U"m"))
            entry.remove_suffix (1);

        if (entry.size() == 1 || entry.size() == 2)
        {
            std::u32string note (entry);
            note[0] = toUpperAscii (note[0]);
            return toNoteName (note);
        }
        return toNoteName (entry);
    }

    // Table order, not position in the name, picks between two candidates. In "am_dm", the entry
    // "dm" is tried before "am" and also stands clear of letters, so the result is D Minor.
    const std::array<std::u32string_view, 17>& shortMinorPatterns()
    {
        static const std::array<std::u32string_view, 17> table {
            U"c#m", U"d#m", U"f#m", U"g#m", U"a#m", U"dbm", U"ebm", U"gbm", U"abm", U"bbm", U"cm", U"dm", U"em", U"fm", U"gm", U"am", U"bm"
        };
        return table;
    }

    const std::array<std::u32string_view, 17>& shortMajorPatterns()
    {
        static const std::array<std::u32string_view, 17> table {
            U"cmaj", U"dmaj", U"emaj", U"fmaj", U"gmaj", U"amaj", U"bmaj", U"c#maj", U"d#maj", U"f#maj", U"g#maj", U"a#maj", U"dbmaj", U"ebmaj", U"gbmaj", U"abmaj", U"bbmaj"
        };
        return table;
    }

    // Entries match anywhere in the name, with no check of the letters around them. Flats come
    // before plain notes because "bminor" also occurs inside "bbminor"; listing "bbminor" first
    // makes that name give Bb.
    const std::array<LongPattern, 51>& longPatterns()
    {
        static const std::array<LongPattern, 51> table { {
            { U"c#minor", "C#" },
            { U"d#minor", "D#" },
            { U"f#minor", "F#" },
            { U"g#minor", "G#" },
            { U"a#minor", "A#" },
            { U"dbminor", "Db" },
            { U"ebminor", "Eb" },
            { U"gbminor", "Gb" },
            { U"abminor", "Ab" },
            { U"bbminor", "Bb" },
            { U"c#major", "C#" },
            { U"d#major", "D#" },
            { U"f#major", "F#" },
            { U"g#major", "G#" },
            { U"a#major", "A#" },
            { U"dbmajor", "Db" },
            { U"ebmajor", "Eb" },
            { U"gbmajor", "Gb" },
            { U"abmajor", "Ab" },
            { U"bbmajor", "Bb" },
            { U"cminor", "C" },
            { U"dminor", "D" },
            { U"eminor", "E" },
            { U"fminor", "F" },
            { U"gminor", "G" },
            { U"aminor", "A" },
            { U"bminor", "B" },
            { U"cmajor", "C" },
            { U"dmajor", "D" },
            { U"emajor", "E" },
            { U"fmajor", "F" },
            { U"gmajor", "G" },
            { U"amajor", "A" },
            { U"bmajor", "B" },
            { U"c#min", "C#" },
            { U"d#min", "D#" },
            { U"f#min", "F#" },
            { U"g#min", "G#" },
            { U"a#min", "A#" },
            { U"dbmin", "Db" },
            { U"ebmin", "Eb" },
            { U"gbmin", "Gb" },
            { U"abmin", "Ab" },
            { U"bbmin", "Bb" },
            { U"cmin", "C" },
            { U"dmin", "D" },
            { U"emin", "E" },
            { U"fmin", "F" },
            { U"gmin", "G" },
            { U"amin", "A" },
            { U"bmin", "B" },
        } };
        return table;
    }

    // Only the first occurrence of each entry counts: "ambient_am" rejects the "am" of "ambient"
    // and leaves the trailing "am" to the lone-token step.
    std::optional<NameKey> findShortMinor (std::u32string_view lower)
    {
        for (auto entry : shortMinorPatterns())
        {
            const auto at = lower.find (entry);
            if (at == std::u32string_view::npos)
                continue;
            // A letter just before the match rejects this entry, as in the "am" of "gamma".
            if (at > 0 && isLetter (lower[at - 1]))
                continue;

            const auto after = at + entry.size();
            // A following letter rejects the match unless it starts "in". So "amin" and "aminor"
            // give A Minor, while "ambient" does not.
            if (after < lower.size() && isLetter (lower[after]) && ! startsWith (lower.substr (after), U"in"))
                continue;

            return NameKey { noteFromPattern (entry), "Minor" };
        }
        return std::nullopt;
    }

    // Both neighbours must be non-letters. "cmajor" fails here because "o" follows, and it falls
    // through to the spelled-out table, which gives C Major.
    std::optional<NameKey> findShortMajor (std::u32string_view lower)
    {
        for (auto entry : shortMajorPatterns())
        {
            const auto at = lower.find (entry);
            if (at == std::u32string_view::npos)
                continue;

            const auto after = at + entry.size();
            const bool letterBefore = at > 0 && isLetter (lower[at - 1]);
            const bool letterAfter = after < lower.size() && isLetter (lower[after]);
            if (! letterBefore && ! letterAfter)
                return NameKey { noteFromPattern (entry), "Major" };
        }
        return std::nullopt;
    }

    std::optional<NameKey> findLongPattern (std::u32string_view lower)
    {
        for (const auto& row : longPatterns())
            if (lower.find (row.pattern) != std::u32string_view::npos)
                return NameKey { row.note, row.pattern.find (U"min") != std::u32string_view::npos ? "Minor" : "Major" };
        return std::nullopt;
    }

    // Splits on blank, underscore and hyphen. Adjacent or trailing separators yield empty tokens:
    // "a__b" gives "a", "", "b". Empty input yields no tokens.
    std::vector<std::u32string_view> splitTokens (std::u32string_view lower)
    {
        std::vector<std::u32string_view> tokens;
        if (lower.empty())
            return tokens;

        size_t start = 0;
        for (size_t i = 0; i < lower.size(); ++i)
        {
            const auto c = lower[i];
            if (c == U' ' || c == U'_' || c == U'-')
            {
                tokens.push_back (lower.substr (start, i - start));
                start = i + 1;
            }
        }
        tokens.push_back (lower.substr (start));
        return tokens;
    }

    bool isDigitsOnly (std::u32string_view token) noexcept
    {
        for (auto c : token)
            if (c < U'0' || c > U'9')
                return false;
        return true;
    }

    bool startsWithScaleWord (std::u32string_view token) noexcept
    {
        return startsWith (token, U"min") || startsWith (token, U"maj");
    }

    std::optional<NameKey> findLoneNote (std::u32string_view lower)
    {
        const auto tokens = splitTokens (lower);

        for (size_t i = 0; i < tokens.size(); ++i)
        {
            const auto token = tokens[i];
            if (token.empty() || token.size() > 2 || token[0] < U'a' || token[0] > U'g')
                continue;

            const bool accidental = token.size() == 2 && (token[1] == U'#' || token[1] == U'b');
            const bool hasNext = i + 1 < tokens.size();
            const bool scaleWordNext = hasNext && startsWithScaleWord (tokens[i + 1]);

            // A one- or two-letter note token counts when it has a sharp or flat, or when the next
            // token starts with "min" or "maj". It also counts when it is the whole name, or when
            // it follows a token ending in "bpm" or made only of digits, or when it is the last
            // token. In "bass_120_f", the "f" follows "120" and gives F Major. An empty previous
            // token counts as all digits.
            bool taken = accidental || scaleWordNext;
            if (i == 0)
                taken = taken || tokens.size() == 1;
            else
                taken = taken || endsWith (tokens[i - 1], U"bpm") || isDigitsOnly (tokens[i - 1]) || ! hasNext;

            if (! taken)
                continue;

            auto note = juce::String::charToString ((juce::juce_wchar) toUpperAscii (token[0]));
            if (accidental)
                note += (juce::juce_wchar) token[1];

            // Only a next token starting with "min" gives Minor; "maj" or anything else gives
            // Major.
            const bool minor = hasNext && startsWith (tokens[i + 1], U"min");
            return NameKey { note, minor ? "Minor" : "Major" };
        }
        return std::nullopt;
    }
} // namespace

juce::String extractKeyFromFilename (const juce::String& fileName)
{
    const auto decoded = fileNameText::decodeUtf8 (fileNameText::utf8Bytes (fileName));
    std::u32string lower (fileNameText::baseName (std::u32string_view (decoded)));
    // Lowering touches ASCII letters only; other characters stay as they are.
    for (auto& c : lower)
        c = fileNameText::toLowerAscii (c);

    auto key = findShortMinor (lower);
    if (! key)
        key = findShortMajor (lower);
    if (! key)
        key = findLongPattern (lower);
    if (! key)
        key = findLoneNote (lower);

    return key ? key->note + " " + key->scale : juce::String();
}
} // namespace corvanta
