/*
 * Tests for the key and tag filter menu builders, which turn a list of MIDIFileInfo records into
 * menu entries with counts, and for the pitch-class and key-ending helpers they rank by. Small
 * fixed catalogues pin the exact entry lists, and expectSelections checks how each builder picks
 * selectedId from the box's shown text or the restored pending text. The later tests use large or
 * awkward inputs: twenty thousand distinct keys, records whose strings share storage or own it,
 * and texts that differ only in the middle. Menus are compared through describe, so a failure
 * prints every line of both menus.
 */
#include "catalogue/FilterMenus.h"

#include <gtest/gtest.h>

namespace corvanta
{
// GoogleTest finds the printer by argument-dependent lookup, so it lives in our namespace.
void PrintTo (const FilterMenuEntry& entry, std::ostream* out);

// Prints the kind as an integer, then the id and the quoted text, so a failed EXPECT_EQ on two
// entries shows all three fields.
void PrintTo (const FilterMenuEntry& entry, std::ostream* out)
{
    *out << (int) entry.kind << " " << entry.id << " \"" << entry.text << "\"";
}

namespace
{
    using Kind = FilterMenuEntry::Kind;

    // Sets only the key, relative key and tags; every other MIDIFileInfo field keeps its default
    // value.
    MIDIFileInfo record (const char* key, const char* relativeKey, juce::StringArray tags)
    {
        MIDIFileInfo info;
        info.key = key;
        info.relativeKey = relativeKey;
        info.tags = std::move (tags);
        return info;
    }

    // Separators and headings carry id 0, and only items get a real id.
    FilterMenuEntry item (int id, const char* text) { return { Kind::item, id, text }; }
    FilterMenuEntry separator() { return { Kind::separator, 0, {} }; }
    FilterMenuEntry heading (const char* text) { return { Kind::heading, 0, text }; }

    // One line per entry: "id text" for items, "# text" for headings and "--" for separators. The
    // ids of separators and headings are not printed, so they take no part in the comparison.
    juce::String describe (const std::vector<FilterMenuEntry>& entries)
    {
        juce::String out;
        for (const auto& e : entries)
            out << (e.kind == Kind::item ? juce::String (e.id) + " " + e.text : e.kind == Kind::heading ? "# " + e.text
                                                                                                        : juce::String ("--"))
                << "\n";
        return out;
    }

    void expectEntries (const FilterMenu& menu, const std::vector<FilterMenuEntry>& expected)
    {
        EXPECT_EQ (describe (menu.entries), describe (expected));
    }

    // "All" comes first, and a separator only ever follows an item.
    void expectSeparatorsOnlyAfterItems (const FilterMenu& menu)
    {
        // A fatal assertion here returns from this helper only; the calling test keeps running its
        // later checks.
        ASSERT_FALSE (menu.entries.empty());
        EXPECT_EQ (menu.entries.front().kind, Kind::item);
        EXPECT_EQ (menu.entries.front().id, 1);
        for (size_t i = 1; i < menu.entries.size(); ++i)
        {
            // The scan starts at 1, so the entry before each separator always exists.
            if (menu.entries[i].kind == Kind::separator)
            {
                EXPECT_EQ (menu.entries[i - 1].kind, Kind::item) << i;
            }
        }
    }

    // Records with key "---" or an empty key add no key entries, but the tags of those records are
    // still read. "D Dorian" and "Deep House" lack a key ending, so neither is listed.
    const std::vector<MIDIFileInfo> keyCatalogue {
        record ("D Minor", "F/Dm", {}),
        record ("C Major", "C/Am", { "C Minor" }),
        record ("---", "---", { "A Minor" }),
        record ("A Minor (Maj 6th)", "C/Am", { "A Minor", "D Dorian" }),
        record ("C Dim", "C#/A#m", { "C Sus" }),
        record ("", "", { "Deep House" }),
    };

    // "Kick" appears once in the first record and twice in the third, so its expected count of 3
    // shows that repeats inside one record are counted separately.
    const std::vector<MIDIFileInfo> tagCatalogue {
        record ("", "", { "Kick", "Bassline", "A Minor", "120 BPM", "Sitar" }),
        record ("", "", { "Deep House", "Chords", "90 BPM", "D Dorian", "C Major", "Keys" }),
        record ("", "", { "Kick", "Kick", "Piano", "D Minor" }),
    };

    // The box's shown text and the restored pending text, and what the rebuild selects.
    struct SelectionCase
    {
        // The text the box shows now, often with a " (n)" count suffix.
        const char* shown;
        // The text restored from saved state; it is used only when the shown text names no entry.
        const char* pending;
        // The id expected in menu.selectedId.
        int selectedId;
        // Whether the builder is expected to report the pending text as used.
        bool consumed;
    };

    // n is deduced from the array reference, and Builder can be the builder function itself.
    template <typename Builder, size_t n>
    void expectSelections (Builder build, const std::vector<MIDIFileInfo>& files, const SelectionCase (&cases)[n])
    {
        for (const auto& c : cases)
        {
            const auto menu = build (files, c.shown, c.pending);
            EXPECT_EQ (menu.selectedId, c.selectedId) << c.shown << " / " << c.pending;
            EXPECT_EQ (menu.pendingConsumed, c.consumed) << c.shown << " / " << c.pending;
        }
    }

    // With no records, each menu is just its "All" item. The tag menu still selects id 1 when the
    // shown text is empty.
    TEST (FilterMenus, EmptyCatalogueLeavesOnlyTheAllItems)
    {
        const auto keys = buildKeyFilterMenu ({}, "All Keys", {});
        expectEntries (keys, { item (1, "All Keys") });
        EXPECT_EQ (keys.selectedId, 1);
        const auto tags = buildTagFilterMenu ({}, "", {});
        expectEntries (tags, { item (1, "All Tags") });
        EXPECT_EQ (tags.selectedId, 1);
    }

    // Both sections are ordered by root pitch class: C/Am (0), C#/A#m (1), F/Dm (5), then the C
    // keys, D Minor (2) and A Minor (9).
    TEST (FilterMenus, KeyMenuListsRelativeKeysThenKeysAndKeyTags)
    {
        const auto menu = buildKeyFilterMenu (keyCatalogue, "All Keys", {});
        expectEntries (menu, {
                                 item (1, "All Keys"),
                                 separator(),
                                 item (2, "C/Am (2)"),
                                 item (3, "C#/A#m (1)"),
                                 item (4, "F/Dm (1)"),
                                 separator(),
                                 item (5, "C Major (1)"),
                                 item (6, "C Minor (1)"),
                                 item (7, "C Dim (1)"),
                                 item (8, "C Sus (1)"),
                                 item (9, "D Minor (1)"),
                                 // the tag of "---" and the mode-cut key count; the record's own key tag adds nothing
                                 item (10, "A Minor (2)"),
                             });
        EXPECT_EQ (menu.selectedId, 1);
        expectSeparatorsOnlyAfterItems (menu);
    }

    TEST (FilterMenus, KeyMenuUsesTheExchangeSortForEqualRanks)
    {
        // Two D roots tie in each section. In both sections the expected list puts the later
        // record's D entry before the earlier one.
        const auto menu = buildKeyFilterMenu ({ record ("D Dorian", "D/Bm", {}), record ("D Lydian", "d/bm", {}), record ("C Major", "C/Am", {}) }, "", {});
        expectEntries (menu, {
                                 item (1, "All Keys"),
                                 separator(),
                                 item (2, "C/Am (1)"),
                                 item (3, "d/bm (1)"),
                                 item (4, "D/Bm (1)"),
                                 separator(),
                                 item (5, "C Major (1)"),
                                 item (6, "D Lydian (1)"),
                                 item (7, "D Dorian (1)"),
                             });
    }

    TEST (FilterMenus, KeyMenuSelection)
    {
        // A count suffix in the shown text is ignored ("C/Am (12)" still selects 2). An unknown
        // name falls back to 1. Pending text counts as used whenever the shown text is "All Keys"
        // or empty, even if nothing matches it. It is not used when the shown text already
        // matched, as in the last case.
        const SelectionCase cases[] = {
            { "C/Am (12)", "", 2, false },
            { "A Minor (1)", "", 10, false },
            { "G Major (3)", "", 1, false },
            { "All Keys", "A Minor", 10, true },
            { "", "C Sus", 8, true },
            { "", "Zzz Minor", 1, true },
            { "All Keys", "", 1, false },
            { "C Major (1)", "A Minor", 5, false },
        };
        expectSelections (buildKeyFilterMenu, keyCatalogue, cases);
    }

    // Tags are grouped under fixed headings in this order, with a separator before each heading.
    // "D Dorian" has no key ending, so it falls under Uncategorized. Key tags run in pitch order
    // and tempo tags in numeric order.
    TEST (FilterMenus, TagMenuSections)
    {
        const auto menu = buildTagFilterMenu (tagCatalogue, "All Tags", {});
        expectEntries (menu, {
                                 item (1, "All Tags"),
                                 separator(),
                                 heading ("Drums & Percussion"),
                                 item (2, "Kick (3)"),
                                 separator(),
                                 heading ("Keys & Melodic"),
                                 item (3, "Piano (1)"),
                                 item (4, "Keys (1)"),
                                 separator(),
                                 heading ("Bass"),
                                 item (5, "Bassline (1)"),
                                 separator(),
                                 heading ("Content Type"),
                                 item (6, "Chords (1)"),
                                 separator(),
                                 heading ("Genre"),
                                 item (7, "Deep House (1)"),
                                 separator(),
                                 heading ("Uncategorized"),
                                 item (8, "Sitar (1)"),
                                 item (9, "D Dorian (1)"),
                                 separator(),
                                 heading ("Keys"),
                                 item (10, "C Major (1)"),
                                 item (11, "D Minor (1)"),
                                 item (12, "A Minor (1)"),
                                 separator(),
                                 heading ("BPM"),
                                 item (13, "90 BPM (1)"),
                                 item (14, "120 BPM (1)"),
                             });
        EXPECT_EQ (menu.selectedId, 1);
        expectSeparatorsOnlyAfterItems (menu);
    }

    TEST (FilterMenus, TagMenuSelection)
    {
        // Matching is case-sensitive ("deep house (1)" falls back to 1), and a bare name with no
        // count suffix still matches ("Sitar" selects 8).
        const SelectionCase cases[] = {
            { "Deep House (4)", "", 7, false },
            { "deep house (1)", "", 1, false },
            { "All Tags", "90 BPM", 13, true },
            { "", "Kick", 2, true },
            { "", "Gone", 1, true },
            { "Sitar (1)", "Kick", 8, false },
            { "Sitar", "", 8, false },
        };
        expectSelections (buildTagFilterMenu, tagCatalogue, cases);
    }

    TEST (FilterMenus, TempoTagsOrderByTheirLeadingNumber)
    {
        // The expected order sorts by the number before " BPM": -5 comes first, "fast BPM" lands
        // between -5 and 90, and the twenty-digit value stays last instead of wrapping below the
        // others. The repeated "120 BPM" in the same record gives a count of 2.
        const auto menu = buildTagFilterMenu ({ record ("", "", { "120 BPM", "99999999999999999999 BPM", "90 BPM", "fast BPM", "-5 BPM", "120 BPM" }) }, "", {});
        expectEntries (menu, {
                                 item (1, "All Tags"),
                                 separator(),
                                 heading ("BPM"),
                                 item (2, "-5 BPM (1)"),
                                 item (3, "fast BPM (1)"),
                                 item (4, "90 BPM (1)"),
                                 item (5, "120 BPM (2)"),
                                 item (6, "99999999999999999999 BPM (1)"),
                             });
    }

    TEST (FilterMenus, PitchClassAndKeyEndings)
    {
        // Each tuple holds the text, the slash flag and the expected pitch class; 999 is the
        // result for text with no readable root. "Cb" wraps to 11 while "B#" gives 12. A second
        // letter 'B' reads as a flat ("BB Minor" gives 10), and a lowercase root is accepted.
        const std::tuple<const char*, bool, int> pitch[] = {
            { "Cb", false, 11 }, { "C#/A#m", true, 1 }, { "C#/A#m", false, 1 }, { "Db/Bbm", true, 1 }, { "F# Minor", true, 6 }, { "B#", false, 12 }, { "BB Minor", false, 10 }, { "bb", false, 10 }, { "c", false, 0 }, { "", false, 999 }, { " C", false, 999 }, { "/Am", true, 999 }, { "H Major", false, 999 }, { "1 BPM", false, 999 }
        };
        for (const auto& [text, slash, expected] : pitch)
            EXPECT_EQ (rootPitchClass (text, slash), expected) << text;

        for (const char* yes : { "A Minor", "C Major", "C Dim", "C Sus", "G Dominant", "Eb Minor" })
            EXPECT_TRUE (hasKeyEnding (yes)) << yes;
        // The ending must be one of the listed words, preceded by a space and by some root, with
        // matching case and nothing after it.
        for (const char* no : { "D Dorian", "CMajor", "A Minor ", "Minor", "", "A minor" })
            EXPECT_FALSE (hasKeyEnding (no)) << no;
    }

    TEST (FilterMenus, ManyDistinctKeysFinishInPitchOrder)
    {
        // A tampered cache can carry any number of distinct keys.
        std::vector<MIDIFileInfo> files;
        const char* roots[] = { "G", "C", "A#", "E", "Db" };
        // The roots G, C, A#, E and Db cycle, and every key is distinct, so each record gets its
        // own entry.
        for (int i = 0; i < 20000; ++i)
            files.push_back (record ((juce::String (roots[i % 5]) + " Scale" + juce::String (i)).toRawUTF8(), "", {}));
        const auto menu = buildKeyFilterMenu (files, "", {});
        // The count of 20002 is the "All" item, one separator and 20000 keys. The relative keys
        // are empty, so there is no relative-key section and no second separator.
        ASSERT_EQ (menu.entries.size(), 20002u);
        int previous = -1;
        // The scan starts past "All" and the separator. Root pitch classes must never decrease,
        // even when ties run into the thousands.
        for (size_t i = 2; i < menu.entries.size(); ++i)
        {
            const int pc = rootPitchClass (menu.entries[i].text, true);
            EXPECT_LE (previous, pc);
            previous = pc;
        }
    }
} // namespace
} // namespace corvanta

namespace corvanta
{
namespace
{
    // Copies of one string share its storage; the counts must not depend on whether a
    // record's texts are copies of another's or strings of their own.
    TEST (FilterMenus, CountsAreTheSameForSharedAndSeparateStrings)
    {
        // Eight shared texts, indexed at different rates so that key, relative key and tags
        // combine in many ways; "---" yields no key entry.
        const juce::StringArray pool { "Kick", "A Minor", "C/Am", "120 BPM", "C Major", "Piano", "D Dorian", "---" };
        std::vector<MIDIFileInfo> shared, separate;
        for (int i = 0; i < 12000; ++i)
        {
            MIDIFileInfo a;
            a.key = pool[i % 8];
            a.relativeKey = pool[(i / 8) % 8];
            a.tags.add (pool[(i / 3) % 8]);
            a.tags.add (pool[(i / 5) % 8]);
            // i % 5000 over 12000 records gives each of the 5000 "T" tags two or three uses.
            a.tags.add ("T" + juce::String (i % 5000)); // enough distinct texts to crowd the address table
            shared.push_back (a);

            MIDIFileInfo b;
            // Going through raw UTF-8 builds a string with the same text but storage of its own,
            // unlike the copy assigned to a.
            b.key = juce::String (a.key.toRawUTF8());
            b.relativeKey = juce::String (a.relativeKey.toRawUTF8());
            for (const auto& tag : a.tags)
                b.tags.add (juce::String (tag.toRawUTF8()));
            separate.push_back (b);
        }

        EXPECT_EQ (describe (buildKeyFilterMenu (shared, "", {}).entries), describe (buildKeyFilterMenu (separate, "", {}).entries));
        EXPECT_EQ (describe (buildTagFilterMenu (shared, "", {}).entries), describe (buildTagFilterMenu (separate, "", {}).entries));

        // And both agree with a plain count.
        int kicks = 0;
        for (const auto& r : separate)
            for (const auto& tag : r.tags)
                kicks += tag == "Kick" ? 1 : 0;
        const auto tagMenu = buildTagFilterMenu (shared, "", {});
        // Index 3 is the first item after "All", the separator and the first heading, and the tag
        // pool puts "Kick" there with id 2.
        EXPECT_EQ (tagMenu.entries[3], item (2, ("Kick (" + juce::String (kicks) + ")").toRawUTF8()));
    }

    // Texts alike in their first and last bytes and in length are still told apart,
    // whatever their length.
    TEST (FilterMenus, TextsThatDifferOnlyInTheMiddleAreCountedApart)
    {
        struct Case
        {
            const char* what;
            const char* a;
            const char* b;
        };
        const Case cases[] = {
            { "one byte", "A", "B" },
            { "three bytes, middle", "CaD", "CbD" },
            { "five bytes, middle", "Ab Xm", "Ab Ym" },
            { "twelve bytes, middle", "Deep House 1", "Deep Hxuse 1" },
            { "seventeen bytes, ninth", "C# Harmonic Minor", "C# HarmXnic Minor" },
            { "long, middle", "Melodic Deep House Chords Loop", "Melodic Deep Hxuse Chords Loop" },
        };

        for (const auto& c : cases)
        {
            // c.a appears twice in the first record and c.b once in each record, so both texts are
            // expected with a count of 2.
            const std::vector<MIDIFileInfo> files { record ("", "", { c.a, c.b, c.a }), record ("", "", { c.b }) };
            const auto tags = buildTagFilterMenu (files, "", {});
            // Five entries: "All", a separator, one heading and the two texts, which shows that
            // neither text was merged with the other.
            ASSERT_EQ (tags.entries.size(), 5u) << c.what;
            EXPECT_EQ (tags.entries[3], item (2, (juce::String (c.a) + " (2)").toRawUTF8())) << c.what;
            EXPECT_EQ (tags.entries[4], item (3, (juce::String (c.b) + " (2)").toRawUTF8())) << c.what;
        }

        // The same pair as keys: with no relative keys, the menu holds only "All", one separator
        // and two separate entries.
        const std::vector<MIDIFileInfo> keys { record ("C# Harmonic Minor", "", {}), record ("C# HarmXnic Minor", "", {}) };
        expectEntries (buildKeyFilterMenu (keys, "", {}),
                       { item (1, "All Keys"), separator(), item (2, "C# Harmonic Minor (1)"), item (3, "C# HarmXnic Minor (1)") });
    }
} // namespace
} // namespace corvanta
