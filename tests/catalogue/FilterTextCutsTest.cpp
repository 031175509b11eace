/*
 * Checks three text cuts that strip display suffixes from filter texts, and the count-suffix
 * helper whose output the key and tag cuts must undo. Each cut is checked against a table of
 * inputs and expected outputs. Every case goes through fromUTF8, so byte literals compare as
 * decoded text.
 */
#include "catalogue/FilterTextCuts.h"

#include <gtest/gtest.h>

namespace corvanta
{
namespace
{
    struct CutCase
    {
        const char* text;
        const char* expected;
    };

    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    TEST (FilterTextCuts, KeyCutTakesOffOnlyABlankAndADigitRun)
    {
        // Only a trailing blank followed by a parenthesised digit run goes. A missing blank, a
        // non-digit, an inner ')' or an unclosed group leaves the text whole, as does a text that
        // is nothing but the group. An empty group counts as a run, so 'X ()' becomes 'X'.
        const CutCase cases[] = {
            { "C Major (12)", "C Major" },
            { "C/Am (12)", "C/Am" },
            { "D Dorian (Maj 2nd) (3)", "D Dorian (Maj 2nd)" },
            { "D Dorian (Maj 2nd)", "D Dorian (Maj 2nd)" },
            { "X ()", "X" },
            { "", "" },
            { "All Keys", "All Keys" },
            { "(12)", "(12)" },
            { "X(12)", "X(12)" },
            { "A (1a)", "A (1a)" },
            { "A (12", "A (12" },
            { "A (1)2)", "A (1)2)" },
            { "A (-1)", "A (-1)" },
            { "\xc3\x84 Moll \xc3\xa9 (7)", "\xc3\x84 Moll \xc3\xa9" },
            { "A (\xd9\xa1\xd9\xa2)", "A (\xd9\xa1\xd9\xa2)" },
        };
        for (const auto& c : cases)
            EXPECT_EQ (applyKeyCut (utf8 (c.text)), utf8 (c.expected)) << c.text;
    }

    TEST (FilterTextCuts, TagCutRemovesFromTheFirstBlankParenthesis)
    {
        // The cut starts at the first ' (' anywhere, so 'A (b) (4)' keeps only 'A'. A '(' with no
        // blank before it is kept, and so is an unclosed group.
        const CutCase cases[] = {
            { "Deep House (4)", "Deep House" },
            { "Deep House", "Deep House" },
            { "(4)", "(4)" },
            { "A (b) (4)", "A" },
            { "Foo(x) (3)", "Foo(x)" },
            { "Foo (3", "Foo (3" },
            { "All Tags", "All Tags" },
            { "", "" },
        };
        for (const auto& c : cases)
            EXPECT_EQ (applyTagCut (utf8 (c.text)), utf8 (c.expected)) << c.text;
    }

    TEST (FilterTextCuts, ModeCutDropsTheAnalysisSuffix)
    {
        // Only 'Maj' groups ending the text are taken, and a chain of them all goes: 'A (Maj 2nd)
        // (Maj 3rd)' becomes 'A'. A 'Min' group, or text after the group, stops the cut.
        const CutCase cases[] = {
            { "A Minor (Maj 6th)", "A Minor" },
            { "A Minor", "A Minor" },
            { "A Minor (Maj 6th) x", "A Minor (Maj 6th) x" },
            { "A (Maj 2nd) (Maj 3rd)", "A" },
            { "C (Min 3rd)", "C (Min 3rd)" },
            { "---", "---" },
            { "", "" },
        };
        for (const auto& c : cases)
            EXPECT_EQ (applyModeCut (utf8 (c.text)), utf8 (c.expected)) << c.text;
    }

    TEST (FilterTextCuts, CountSuffixIsUndoneByBothCuts)
    {
        EXPECT_EQ (withCountSuffix ("C/Am", 12), "C/Am (12)");
        EXPECT_EQ (withCountSuffix ("Deep House", 0), "Deep House (0)");
        // This is a round trip. A name that already ends in a parenthesised group keeps it, since
        // only the appended count is removed.
        for (const char* name : { "C Major", "D Dorian (Maj 2nd)", "E-Piano" })
            EXPECT_EQ (applyKeyCut (withCountSuffix (name, 7)), name);
        EXPECT_EQ (applyTagCut (withCountSuffix ("Deep House", 7)), "Deep House");
    }

    TEST (FilterTextCuts, LongHostileTextsStayWhole)
    {
        // An unbalanced run of 100000 '(' must come back whole. A 100000-digit count is still a
        // digit run, and it is cut.
        const auto many = juce::String::repeatedString ("(", 100000) + ")";
        EXPECT_EQ (applyKeyCut (many), many);
        const auto digits = "A (" + juce::String::repeatedString ("7", 100000) + ")";
        EXPECT_EQ (applyKeyCut (digits), "A");
    }
} // namespace
} // namespace corvanta
