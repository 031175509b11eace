#include "catalogue/UnicodeCase.h"
#include "catalogue/SortFiles.h"

#include <gtest/gtest.h>

#include <clocale>

namespace corvanta
{
namespace
{
    // The test process runs in the "C" locale, where the framework's own conversion knows
    // A-Z only.
    TEST (UnicodeCase, FoldsEveryScriptInTheCLocale)
    {
        ASSERT_STREQ (std::setlocale (LC_CTYPE, nullptr), "C");
        const std::pair<const char*, const char*> cases[] = {
            { "ABC xyz 09_-", "abc xyz 09_-" },
            { "ÉCOLE ÖLFASS ÑANDÚ ÅØÆ", "école ölfass ñandú åøæ" },
            { "ŁÓDŹ ŠKODA ĞİŞ", "łódź škoda ğiş" },
            { "ΩΜΕΓΑ ΆΈΉ ΣΟΦΟΣ", "ωμεγα άέή σοφοσ" },
            { "ЯБЛОКО ЁЛКА ЇЖАК", "яблоко ёлка їжак" },
            { "ԱՐՄԵՆԻԱ", "արմենիա" },
            { "ＡＢＣ", "ａｂｃ" },
            { "夜のピアノ", "夜のピアノ" },
        };
        for (const auto& [text, folded] : cases)
        {
            SCOPED_TRACE (text);
            EXPECT_EQ (foldCase (juce::String::fromUTF8 (text)), juce::String::fromUTF8 (folded));
        }
        EXPECT_EQ (foldCase ((juce::juce_wchar) 0x10400), (juce::juce_wchar) 0x10428); // Deseret, outside the BMP
    }

    // Only A to Z change in ASCII, each to its own lower-case letter; both ends of the range
    // and their neighbours are where an off-by-one shows.
    TEST (UnicodeCase, AsciiFoldsExactlyTheLettersAToZ)
    {
        for (juce::juce_wchar c = 0; c < 0x80; ++c)
        {
            const auto expected = (c >= 'A' && c <= 'Z') ? c + 32 : c;
            EXPECT_EQ (foldCase (c), expected) << "character " << (int) c;
        }
        EXPECT_EQ (foldCase (juce::String ("@AZ[`az{ ZEBRA Zz")), "@az[`az{ zebra zz");
    }

    // The name order's keys as bytes: ASCII letters upper case, one to four bytes of UTF-8
    // for the others, and the second key only when accents were reduced.
    TEST (UnicodeCase, NameSortKeysAreTheExactBytes)
    {
        const struct
        {
            const char* name;
            const char* primary;
            const char* secondary;
        } cases[] = {
            { "Zed_9-z", "ZED_9-Z", "" },
            { "École", "ECOLE", "éCOLE" },
            { "Straße", "STRASSE", "STRAßE" },
            { "Ωmega", "ωMEGA", "" },
            { "ΆΣ", "ασ", "άσ" },
            { "Ḁx", "AX", "ḁX" },
            { "ＡＢ", "ａｂ", "" },
            { "夜の", "夜の", "" },
            { "𐐀 🎹", "𐐨 🎹", "" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto key = makeNameSortKey (juce::String::fromUTF8 (c.name));
            EXPECT_EQ (key.primary, c.primary);
            EXPECT_EQ (key.secondary, c.secondary);
        }
    }

    int compareNames (const char* a, const char* b)
    {
        return compareFileNames (juce::String::fromUTF8 (a), juce::String::fromUTF8 (b));
    }

    TEST (UnicodeCase, NameOrderPutsAccentedLettersWithTheirBaseLetter)
    {
        // Each name sorts before the next.
        const char* ascending[] = {
            "alpha", "Ecole", "école", "École 2", "Eden", "été", "Lodz", "Łódź 2", "Ölfass", "Strasse", "Straße", "Zed", "ωmega", "Ωmega 2", "ёлка", "Яблоко", "夜のピアノ"
        };
        for (size_t i = 0; i + 1 < std::size (ascending); ++i)
        {
            SCOPED_TRACE (juce::String::fromUTF8 (ascending[i]) + " < " + juce::String::fromUTF8 (ascending[i + 1]));
            EXPECT_LT (compareNames (ascending[i], ascending[i + 1]), 0);
            EXPECT_GT (compareNames (ascending[i + 1], ascending[i]), 0);
        }
        EXPECT_EQ (compareNames ("ÉCOLE", "école"), 0);
        EXPECT_EQ (compareNames ("ΣΟΦΟΣ", "σοφος"), 0);
        EXPECT_LT (compareNames ("éco", "école"), 0);
    }
} // namespace
} // namespace corvanta
