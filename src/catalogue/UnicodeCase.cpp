/*
 * Folds case for any code point and builds sort keys for file names that compare by bytes alone.
 * foldCase sends non-ASCII characters to foldNonAsciiCase, which reads a table filled once from
 * lowerFromLocale for the Basic Multilingual Plane and calls lowerFromLocale directly above it.
 * lowerFromLocale uses a private UTF-8 character-type locale when one can be made, and JUCE's own
 * conversion otherwise. makeNameSortKey folds each character and reduces it through appendBase
 * into the primary key, and fills the secondary key in a second pass only when something was
 * reduced.
 */
#include "catalogue/UnicodeCase.h"

#include "catalogue/Utf8Append.h"

#include <array>
#include <cstdint>
#include <locale.h>
#include <memory>
#include <wctype.h>

namespace corvanta
{
namespace
{
    // JUCE's case conversion goes through towlower in the global locale, which in the "C"
    // locale of a plain start knows A-Z only. A locale object of our own with a UTF-8
    // character table gives the full Unicode mapping without touching the global one.
    locale_t unicodeLocale() noexcept
    {
        // Made on the first call. The first of the three names that newlocale accepts wins, and
        // null means none of them exists, which sends lowerFromLocale to JUCE's conversion.
        static const locale_t locale = []
        {
            for (const char* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" })
                if (auto l = newlocale (LC_CTYPE_MASK, name, (locale_t) nullptr))
                    return l;
            return (locale_t) nullptr;
        }();
        return locale;
    }

    juce::juce_wchar lowerFromLocale (juce::juce_wchar c) noexcept
    {
        // Both are already lower case, so towlower would leave them as they are; mapping them here
        // makes them match their plain letters.
        if (c == 0x3c2) // final sigma
            return 0x3c3;
        if (c == 0x17f) // long s
            return 's';
        if (const auto locale = unicodeLocale())
            return (juce::juce_wchar) towlower_l ((wint_t) c, locale);
        return juce::CharacterFunctions::toLowerCase (c);
    }

    // The search folds every character of every record on each keystroke: the Basic
    // Multilingual Plane is looked up in a table built once.
    const std::array<char16_t, 0x10000>& bmpTable()
    {
        static const auto table = []
        {
            auto t = std::make_unique<std::array<char16_t, 0x10000>>();
            // All 65536 code points are worked out up front into a heap array of char16_t. A lower
            // case above U+FFFF does not fit in a char16_t, so such a character keeps itself.
            for (juce::juce_wchar c = 0; c < 0x10000; ++c)
            {
                const auto lower = lowerFromLocale (c);
                (*t)[(size_t) c] = (char16_t) (lower < 0x10000 ? lower : c);
            }
            return t;
        }();
        return *table;
    }

    // Base letters of U+00C0..U+024F and U+1E00..U+1EFF, "." for none or a two-letter base.
    static constexpr const char* latin1AndExtended =
        "aaaaaa.ceeeeiiiidnooooo.ouuuuy..aaaaaa.ceeeeiiiidnooooo.ouuuuy.y"
        "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii..jjkk.lllllll"
        "lllnnnnnn.nnoooooo..rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs"
        "b......cc..dd....ff.....kkl...n.oo..pp.....ttttuu..yyzz........."
        ".............aaiioouuuuuuuuuu.aaaa..ggggkkoooo..j...gg..nnaa...."
        "aaaaeeeeiiiioooorrrruuuusstt..hhn...zzaaeeooooooooyylntj...ccl.s"
        "z..b..eejjqqrryy";
    // One character of the string per code point, from the start up to the end exclusive, which is
    // 400 entries; the static_assert stops the build if the string and the range disagree.
    static constexpr juce::juce_wchar latin1AndExtendedStart = 0xc0;
    static constexpr juce::juce_wchar latin1AndExtendedEnd = 0x250;
    static_assert (std::char_traits<char>::length (latin1AndExtended) == latin1AndExtendedEnd - latin1AndExtendedStart);

    static constexpr const char* latinAdditional =
        "aabbbbbbccddddddddddeeeeeeeeeeffgghhhhhhhhhhiiiikkkkkkllllllllmm"
        "mmmmnnnnnnnnoooooooopppprrrrrrrrssssssssssttttttttuuuuuuuuuuvvvv"
        "wwwwwwwwwwxxxxyyzzzzzzhtwy..ss..aaaaaaaaaaaaaaaaaaaaaaaaeeeeeeee"
        "eeeeeeeeiiiioooooooooooooooooooooooouuuuuuuuuuuuuuyyyyyyyy......";
    // 256 entries, one for each code point of U+1E00..U+1EFF.
    static constexpr juce::juce_wchar latinAdditionalStart = 0x1e00;
    static constexpr juce::juce_wchar latinAdditionalEnd = 0x1f00;
    static_assert (std::char_traits<char>::length (latinAdditional) == latinAdditionalEnd - latinAdditionalStart);

    // Consulted only when both tables give '.', so a letter in a table takes precedence over these
    // pairs.
    const char* twoLetterBase (juce::juce_wchar folded) noexcept
    {
        switch (folded)
        {
            case 0xe6:
                return "ae";
            case 0xfe:
                return "th";
            case 0xdf:
                return "ss";
            case 0x133:
                return "ij";
            case 0x153:
                return "oe";
            default:
                return nullptr;
        }
    }

    // Greek letters with tonos or dialytika and Cyrillic yo sort with their plain letter.
    juce::juce_wchar plainGreekOrCyrillic (juce::juce_wchar folded) noexcept
    {
        switch (folded)
        {
            case 0x3ac:
                return 0x3b1;
            case 0x3ad:
                return 0x3b5;
            case 0x3ae:
                return 0x3b7;
            case 0x3af:
            case 0x3ca:
            case 0x390:
                return 0x3b9;
            case 0x3cc:
                return 0x3bf;
            case 0x3cd:
            case 0x3cb:
            case 0x3b0:
                return 0x3c5;
            case 0x3ce:
                return 0x3c9;
            case 0x451:
                return 0x435;
            default:
                return folded;
        }
    }

    // Only a-z change. With upper-case keys, '_' (0x5F) sorts after 'Z' (0x5A), and digits
    // (0x30..0x39) sort before 'A'.
    char upperAscii (juce::juce_wchar c) noexcept
    {
        return (char) ((c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c);
    }

    // Appends the primary form of one folded character; false when it has no base letter
    // and stands for itself.
    bool appendBase (std::string& out, juce::juce_wchar folded)
    {
        // A table base comes first, then a two-letter pair, then the Greek and Cyrillic switch.
        // For example, 0x3ac lies outside both ranges and has no pair, so 0x3b1 is appended as
        // UTF-8 and true comes back; a character that none of them knows is appended unchanged and
        // returns false.
        char base = '.';
        if (folded >= latin1AndExtendedStart && folded < latin1AndExtendedEnd)
            base = latin1AndExtended[folded - latin1AndExtendedStart];
        else if (folded >= latinAdditionalStart && folded < latinAdditionalEnd)
            base = latinAdditional[folded - latinAdditionalStart];

        if (base != '.')
        {
            out += upperAscii ((juce::juce_wchar) base);
            return true;
        }
        if (const auto* pair = twoLetterBase (folded))
        {
            out += upperAscii ((juce::juce_wchar) pair[0]);
            out += upperAscii ((juce::juce_wchar) pair[1]);
            return true;
        }
        const auto plain = plainGreekOrCyrillic (folded);
        appendUtf8 (out, (std::uint32_t) plain);
        return plain != folded;
    }

    int compareBytes (const std::string& a, const std::string& b) noexcept
    {
        // std::string compares chars as unsigned char, so any UTF-8 byte above ASCII sorts after
        // every ASCII byte; the result is narrowed to -1, 0 or 1.
        const int c = a.compare (b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
} // namespace

juce::juce_wchar foldNonAsciiCase (juce::juce_wchar c) noexcept
{
    // A BMP character costs one table read. The whole table is built on the first call here, and
    // characters above U+FFFF go to the locale on every call.
    if (c < 0x10000)
        return (juce::juce_wchar) bmpTable()[(size_t) c];
    return lowerFromLocale (c);
}

juce::String foldCase (const juce::String& text)
{
    juce::String folded;
    folded.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        folded += foldCase (p.getAndAdvance());
    return folded;
}

NameSortKey makeNameSortKey (const juce::String& name)
{
    NameSortKey key;
    key.primary.reserve (name.getNumBytesAsUTF8());
    bool reduced = false;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto folded = foldCase (p.getAndAdvance());
        if (folded < 0x80)
            key.primary += upperAscii (folded);
        else
            reduced = appendBase (key.primary, folded) || reduced;
    }

    // Only a reduction makes the keys differ. Otherwise secondary stays empty, so "abc_1" gives
    // primary "ABC_1" and no secondary.
    if (reduced)
    {
        key.secondary.reserve (name.getNumBytesAsUTF8());
        for (auto p = name.getCharPointer(); ! p.isEmpty();)
        {
            const auto folded = foldCase (p.getAndAdvance());
            if (folded < 0x80)
                key.secondary += upperAscii (folded);
            else
                appendUtf8 (key.secondary, (std::uint32_t) folded);
        }
    }
    return key;
}

int compareNameSortKeys (const NameSortKey& a, const NameSortKey& b) noexcept
{
    if (const int c = compareBytes (a.primary, b.primary))
        return c;
    // An empty secondary stands for its primary, so two names with equal primaries and no
    // reductions compare equal.
    return compareBytes (a.secondary.empty() ? a.primary : a.secondary,
                         b.secondary.empty() ? b.primary : b.secondary);
}
} // namespace corvanta
