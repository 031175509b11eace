/*
 * Tests sortFiles and the two orders it rests on: getKeyOrder, which ranks key text, and
 * compareFileNames, which orders names. Small fixed tables pin exact ranks and exact sorted orders
 * for the name, scale and duration sort ids. Each sort's descending result must be the exact
 * reverse of its ascending one, name tie-breaks included. Further cases cover NaN durations, empty
 * and single-record lists, and a large seeded random catalogue whose every neighbour pair is
 * checked against the same comparisons.
 */
#include "catalogue/SortFiles.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace corvanta
{
namespace
{
    // Builds a record with only name, key and duration set, everything else left at its default.
    MIDIFileInfo record (const juce::String& name, const juce::String& key = {}, double duration = 0.0)
    {
        MIDIFileInfo info;
        info.fileName = name;
        info.key = key;
        info.duration = duration;
        return info;
    }

    // Takes the records by value, so each call sorts its own copy and the caller's table stays as
    // written.
    juce::StringArray namesAfterSort (std::vector<MIDIFileInfo> files, int sortId, bool ascending)
    {
        sortFiles (files, sortId, ascending);
        juce::StringArray names;
        for (const auto& f : files)
            names.add (f.fileName);
        return names;
    }

    juce::StringArray reversed (juce::StringArray names)
    {
        std::reverse (names.begin(), names.end());
        return names;
    }

    // Each rank is twice a root's pitch class plus one for "Minor": "A Minor (Maj 6th)" gives
    // 2*9+1 = 19, "D Dorian" counts as major at 4, "E minor" with a small m gives 8, and "CMinor"
    // needs no space; "Db Minor" ranks 5 against "C# Minor"'s 3, and "Bb Major" 22 against "A#
    // Major"'s 20.
    TEST (SortFiles, KeyOrderRanksRootsTwiceThePitchClassPlusMinor)
    {
        const std::pair<const char*, int> cases[] = {
            { "C Major", 0 },
            { "C Minor", 1 },
            { "C# Major", 2 },
            { "C# Minor", 3 },
            { "Db Minor", 5 },
            { "D Dorian", 4 },
            { "E Minor", 9 },
            { "E minor", 8 },
            { "F# Minor", 13 },
            { "G# Major", 16 },
            { "A Minor (Maj 6th)", 19 },
            { "A# Major", 20 },
            { "Bb Major", 22 },
            { "B Minor", 23 },
            { "CMinor", 1 },
            { "---", 9999 },
            { "", 9999 },
            { "c Major", 9999 },
            { "H Major", 9999 },
            { " C Major", 9999 },
        };
        // Text with no recognised root, such as "---", an empty key, a small c, H or a leading
        // space, ranks 9999.
        for (const auto& [key, rank] : cases)
            EXPECT_EQ (getKeyOrder (key), rank) << key;
    }

    // The same order for ids name, 0 and 99 shows ids other than scale and duration fall back to
    // name order; "ab" before "abc" shows a shorter prefix comes first.
    TEST (SortFiles, NameOrderIgnoresCaseWithDigitsAndDashBeforeLettersAndUnderscoreAfter)
    {
        const std::vector<MIDIFileInfo> files { record ("Loop_2"), record ("loopb"), record ("LoopA"), record ("Loop-2"), record ("Loop"), record ("Loop1") };
        const juce::StringArray ascending { "Loop", "Loop-2", "Loop1", "LoopA", "loopb", "Loop_2" };
        for (int id : { SortIds::name, 0, 99 })
        {
            EXPECT_EQ (namesAfterSort (files, id, true), ascending) << id;
            EXPECT_EQ (namesAfterSort (files, id, false), reversed (ascending)) << id;
        }
        EXPECT_EQ (compareFileNames ("abc", "ABC"), 0);
        EXPECT_LT (compareFileNames ("ab", "abc"), 0);
    }

    // Traced: B2 and c share rank 0 and tie-break by name, then b at 1, e at 2, f at 5, a at 23,
    // and d and z at 9999 ordered by name.
    TEST (SortFiles, ScaleOrderPutsUnrankedKeysLastAndBreaksTiesByName)
    {
        const std::vector<MIDIFileInfo> files {
            record ("z", "---"), record ("b", "C Minor"), record ("a", "B Minor"), record ("c", "C Major"), record ("B2", "C Major"), record ("d", ""), record ("e", "C# Major"), record ("f", "Db Minor")
        };
        const juce::StringArray ascending { "B2", "c", "b", "e", "f", "a", "d", "z" };
        EXPECT_EQ (namesAfterSort (files, SortIds::scale, true), ascending);
        EXPECT_EQ (namesAfterSort (files, SortIds::scale, false), reversed (ascending));
    }

    // The 0.0 record comes first only by its smaller value, and A before b settles the 2.5 tie by
    // name with case ignored.
    TEST (SortFiles, DurationOrderPutsUnanalysedFirstAndBreaksTiesByName)
    {
        const std::vector<MIDIFileInfo> files {
            record ("long", {}, 30.0), record ("b", {}, 2.5), record ("A", {}, 2.5), record ("new", {}, 0.0), record ("short", {}, 1.0)
        };
        const juce::StringArray ascending { "new", "short", "A", "b", "long" };
        EXPECT_EQ (namesAfterSort (files, SortIds::duration, true), ascending);
        EXPECT_EQ (namesAfterSort (files, SortIds::duration, false), reversed (ascending));
    }

    TEST (SortFiles, NotANumberDurationsKeepTheOrderConsistent)
    {
        // A broken ordering lets std::sort read outside the range; enough records to leave
        // its insertion-sort phase.
        std::vector<MIDIFileInfo> files;
        // i % 3 == 0 gives NaN for 0, 3, ..., 198, which is 67 records; the rest get durations 0
        // to 6.
        for (int i = 0; i < 200; ++i)
            files.push_back (record (juce::String (i), {}, i % 3 == 0 ? std::numeric_limits<double>::quiet_NaN() : (double) (i % 7)));
        sortFiles (files, SortIds::duration, true);
        ASSERT_EQ (files.size(), 200u);
        size_t firstNumber = 0;
        while (firstNumber < files.size() && std::isnan (files[firstNumber].duration))
            ++firstNumber;
        EXPECT_EQ (firstNumber, 67u);
        // Past the NaN block, durations must never decrease.
        for (size_t i = firstNumber + 1; i < files.size(); ++i)
            EXPECT_LE (files[i - 1].duration, files[i].duration);
    }

    TEST (SortFiles, EmptyAndSingleCataloguesAreFine)
    {
        std::vector<MIDIFileInfo> none;
        sortFiles (none, SortIds::scale, false);
        EXPECT_TRUE (none.empty());
        // A lone record comes back as itself even in descending duration order.
        EXPECT_EQ (namesAfterSort ({ record ("only") }, SortIds::duration, false), juce::StringArray { "only" });
    }

    // Names sharing long beginnings, shorter than a comparison's first step or longer, in
    // several scripts: every sort's neighbours are in the order the name comparison gives,
    // with the key rank or the duration first.
    TEST (SortFiles, LargeRandomCataloguesFollowTheNameComparison)
    {
        static const char* pieces[] { "a", "A", "b", "Loop", "loop_", "-", "1", "\xc3\xa9", "\xc3\x89", "\xc3\x9f", "\xce\xa9", "\xe2\x99\xaf", "" };
        static const char* keys[] { "C Major", "C Minor", "D# Minor", "---", "", "Bb Major" };
        // A fixed seed makes the 20000 records the same on every run, so a failure repeats.
        std::mt19937 random (5);
        std::vector<MIDIFileInfo> files;
        for (int i = 0; i < 20000; ++i)
        {
            juce::String name;
            // Zero to six pieces from the 13, so empty names and names sharing long beginnings
            // both occur.
            for (int n = (int) (random() % 7); n > 0; --n)
                name += juce::String::fromUTF8 (pieces[random() % 13]);
            auto r = record (name.toRawUTF8());
            r.key = keys[random() % 6];
            r.duration = (double) (random() % 4);
            files.push_back (r);
        }

        for (const int sortId : { SortIds::scale, SortIds::duration, SortIds::name })
        {
            for (const bool ascending : { true, false })
            {
                SCOPED_TRACE (std::to_string (sortId) + (ascending ? " ascending" : " descending"));
                auto sorted = files;
                sortFiles (sorted, sortId, ascending);
                ASSERT_EQ (sorted.size(), files.size());
                for (size_t i = 1; i < sorted.size(); ++i)
                {
                    // In descending order the pair is swapped, so one check serves both
                    // directions: before must never come after after.
                    const auto& before = ascending ? sorted[i - 1] : sorted[i];
                    const auto& after = ascending ? sorted[i] : sorted[i - 1];
                    int order = 0;
                    // Scale compares key ranks and duration compares values; only a tie falls
                    // through to the name comparison.
                    if (sortId == SortIds::scale)
                        order = getKeyOrder (before.key) - getKeyOrder (after.key);
                    else if (sortId == SortIds::duration)
                        order = before.duration < after.duration ? -1 : (before.duration > after.duration ? 1 : 0);
                    if (order == 0)
                        order = compareFileNames (before.fileName, after.fileName);
                    // ASSERT stops at the first pair out of order, naming both files.
                    ASSERT_LE (order, 0) << before.fileName << " | " << after.fileName;
                }
            }
        }
    }
} // namespace
} // namespace corvanta
