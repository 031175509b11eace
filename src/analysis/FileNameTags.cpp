#include "analysis/FileNameTags.h"

#include "analysis/FileNameText.h"
#include "analysis/TagKeywordTables.h"

#include <array>
#include <bitset>
#include <locale>
#include <regex>
#include <vector>

namespace corvanta
{
namespace
{
    using fileNameText::isLetter;

    using AsciiSet = std::bitset<128>;

    AsciiSet asciiSetOf (std::u32string_view text)
    {
        AsciiSet set;
        for (auto c : text)
            if (c < 128)
                set.set (c);
        return set;
    }

    struct VocabularyRow
    {
        std::u32string keyword;
        juce::String tag;
        bool hasBlank;
        AsciiSet characters;
    };

    struct KeyExpression
    {
        std::regex expression;
        const char* suffix;
    };

    juce::String tagOf (const TagKeyword& row)
    {
        if (! row.tag.empty())
            return juce::String (row.tag.data(), row.tag.size());

        juce::String tag;
        bool wordStart = true;
        for (auto c : row.keyword)
        {
            tag += (juce::juce_wchar) (wordStart && c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
            wordStart = c == ' ';
        }
        return tag;
    }

    const std::vector<VocabularyRow>& vocabulary()
    {
        static const std::vector<VocabularyRow> rows = []
        {
            std::vector<VocabularyRow> all;
            for (const auto* table : { &tagKeywordTables::instrumentPatterns(),
                                       &tagKeywordTables::genrePatterns(),
                                       &tagKeywordTables::formPatterns() })
                for (const auto& row : *table)
                {
                    auto keyword = fileNameText::decodeUtf8 (row.keyword);
                    const auto characters = asciiSetOf (keyword);
                    all.push_back ({ std::move (keyword), tagOf (row), row.keyword.find (' ') != std::string_view::npos, characters });
                }
            return all;
        }();
        return rows;
    }

    bool isSeparatorForWords (char32_t c) noexcept
    {
        for (auto separator : std::u32string_view (U"_-./\\[](){}<>,;:|"))
            if (c == separator)
                return true;
        return false;
    }

    // Every blank run ends as one blank; nothing is trimmed.
    std::u32string normalisedCopy (std::u32string_view lower)
    {
        std::u32string normalised;
        normalised.reserve (lower.size());
        for (auto c : lower)
        {
            if (isSeparatorForWords (c))
                c = U' ';
            if (c == U' ' && ! normalised.empty() && normalised.back() == U' ')
                continue;
            normalised.push_back (c);
        }
        return normalised;
    }

    // The same set as "\s" of std::regex under the classic locale.
    bool isRegexSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    bool isDigit (char c) noexcept
    {
        return c >= '0' && c <= '9';
    }

    bool isNoteLetter (char c) noexcept
    {
        return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g');
    }

    std::regex makeExpression (const char* pattern, bool ignoreCase)
    {
        // "\s" and case folding must not depend on whatever global locale the process set.
        std::regex expression;
        expression.imbue (std::locale::classic());
        expression.assign (pattern, ignoreCase ? std::regex::ECMAScript | std::regex::icase : std::regex::ECMAScript);
        return expression;
    }

    const std::regex& tempoExpression()
    {
        static const std::regex expression = makeExpression (R"((?:^|[_\s-])(\d{2,3})(?:bpm|[_\s-]|$))", true);
        return expression;
    }

    const std::array<KeyExpression, 8>& keyExpressions()
    {
        static const std::array<KeyExpression, 8> expressions { {
            { makeExpression (R"([^A-Za-z]([A-Ga-g])([#b])?m([^a-zA-Z]))", true), " Minor" },
            { makeExpression (R"([^A-Za-z]([A-Ga-g])([#b])?\s*min)", true), " Minor" },
            { makeExpression (R"([^A-Za-z]([A-Ga-g])([#b])?\s*maj)", true), " Major" },
            { makeExpression (R"([^A-Za-z]([A-Ga-g])([#b])?\s*dim)", true), " Dim" },
            { makeExpression (R"([^A-Za-z]([A-Ga-g])([#b])?\s*sus)", true), " Sus" },
            { makeExpression (R"([^A-Za-z]([A-Ga-g])([#b])?\s*(7|9|11|13)[^0-9])", true), " Dominant" },
            { makeExpression (R"([^A-Za-z]([A-Ga-g])([#b])[^A-Za-z])", false), " Major" },
            { makeExpression (R"([^A-Za-z]([A-Ga-g])[^A-Za-z#b])", false), " Major" },
        } };
        return expressions;
    }

    /** A match of the expression that starts exactly at text[start]. Trying only the places
        where a match can begin, in order, gives the leftmost match of a full search. */
    bool matchAt (std::string_view text, size_t start, const std::regex& expression, std::cmatch& match)
    {
        auto flags = std::regex_constants::match_continuous;
        if (start > 0)
            flags |= std::regex_constants::match_prev_avail | std::regex_constants::match_not_bol;
        return std::regex_search (text.data() + start, text.data() + text.size(), match, expression, flags);
    }

    void appendTempoTag (std::string_view base, juce::StringArray& tags)
    {
        try
        {
            const auto& expression = tempoExpression();

            for (size_t start = 0; start < base.size(); ++start)
            {
                const bool atDigits = start == 0 && isDigit (base[0]);
                const bool beforeDigits = (base[start] == '_' || base[start] == '-' || isRegexSpace (base[start]))
                                          && start + 1 < base.size() && isDigit (base[start + 1]);
                if (! atDigits && ! beforeDigits)
                    continue;

                std::cmatch match;
                if (! matchAt (base, start, expression, match))
                    continue;

                // Only the leftmost number counts, even when it is out of range.
                const int bpm = std::stoi (match.str (1));
                if (bpm >= 60 && bpm <= 250)
                    tags.add (juce::String (bpm) + " BPM");
                return;
            }
        }
        catch (const std::regex_error&)
        {
        }
        catch (const std::exception&)
        {
        }
    }

    // "\s*" is matched by recursion in std::regex, so a long blank run would overflow the
    // stack. One character of a run matches every expression here exactly as the whole run does.
    std::string squeezedWhitespace (std::string_view text)
    {
        std::string squeezed;
        squeezed.reserve (text.size());
        for (auto c : text)
            if (! (isRegexSpace (c) && ! squeezed.empty() && isRegexSpace (squeezed.back())))
                squeezed.push_back (c);
        return squeezed;
    }

    void insertKeyTag (std::string_view base, juce::StringArray& tags)
    {
        try
        {
            const auto& expressions = keyExpressions();

            std::string padded;
            padded.reserve (base.size() + 2);
            padded.append (" ").append (base).append (" ");
            const auto text = squeezedWhitespace (padded);

            // Every expression begins with a non-letter followed by a note letter.
            std::vector<size_t> starts;
            for (size_t i = 0; i + 1 < text.size(); ++i)
                if (! isLetter ((unsigned char) text[i]) && isNoteLetter (text[i + 1]))
                    starts.push_back (i);

            for (const auto& key : expressions)
            {
                for (auto start : starts)
                {
                    std::cmatch match;
                    if (! matchAt (text, start, key.expression, match))
                        continue;

                    auto tag = juce::String::charToString ((juce::juce_wchar) (match.str (1)[0] & ~0x20));
                    if (match[2].matched)
                        tag += juce::String (match.str (2));
                    tags.insert (0, tag + key.suffix);
                    return;
                }
            }
        }
        catch (const std::regex_error&)
        {
        }
        catch (const std::exception&)
        {
        }
    }
} // namespace

bool containsWholeWord (const juce::String& text, const juce::String& word)
{
    return fileNameText::containsWholeWord (fileNameText::decodeUtf8 (fileNameText::utf8Bytes (text)),
                                            fileNameText::decodeUtf8 (fileNameText::utf8Bytes (word)));
}

juce::StringArray extractTagsFromFilename (const juce::String& fileName)
{
    juce::StringArray tags;
    const auto bytes = fileNameText::utf8Bytes (fileName);

    auto lower = fileNameText::decodeUtf8 (bytes);
    for (auto& c : lower)
        c = fileNameText::toLowerAscii (c);
    const auto normalised = normalisedCopy (lower);

    // Either copy may hold the keyword. Without a blank in it, the normalised copy finds exactly
    // what the lower-case one does (hyphenated keywords never occur there); with one, every
    // whole word of the lower-case copy is also one of the normalised copy. So one search a row.
    // Most keywords hold some character the name lacks; those need no search.
    const auto lowerCharacters = asciiSetOf (lower);
    const auto normalisedCharacters = asciiSetOf (normalised);

    for (const auto& row : vocabulary())
    {
        const auto& copy = row.hasBlank ? normalised : lower;
        const auto& copyCharacters = row.hasBlank ? normalisedCharacters : lowerCharacters;
        if ((row.characters & ~copyCharacters).none() && fileNameText::containsWholeWord (copy, row.keyword))
            tags.addIfNotAlreadyThere (row.tag);
    }

    const auto base = fileNameText::baseName (bytes);
    appendTempoTag (base, tags);
    insertKeyTag (base, tags);
    return tags;
}
} // namespace corvanta
