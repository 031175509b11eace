/*
 * Checks the catalogue's filtering and selection code against fixed inputs. A seven-record
 * catalogue in three libraries is passed through recordPassesFilters, filterFiles and
 * restoreSelection in table-driven cases. filterFiles returns the filtered copies, the count text
 * and a SelectionState-based selection, and writes one diagnostic line per record it includes.
 * Each call is bracketed by captureDiagnosticLines and capturedDiagnosticLines, so those lines are
 * collected rather than printed. A second form of filterFiles takes a kept vector and refills it
 * in place; it must end equal to a fresh run's list.
 */
#include "CapturedLines.h"

#include "catalogue/FilterFiles.h"

#include <gtest/gtest.h>

namespace corvanta
{
namespace
{
    // Fields not passed in keep their defaults. fullPath is folder + "/" + name, so ("Bassline
    // Am.mid", "/lib/a") yields "/lib/a/Bassline Am.mid". recentlyPlayed and pendingSelectedPath
    // entries must match that text.
    MIDIFileInfo record (const char* name, const char* folder, const char* library, const char* key, const char* relativeKey, juce::StringArray tags, bool analyzed, double duration)
    {
        MIDIFileInfo info;
        info.fileName = name;
        info.fullPath = juce::String (folder) + "/" + name;
        info.libraryName = library;
        info.key = key;
        info.relativeKey = relativeKey;
        info.tags = std::move (tags);
        info.analyzed = analyzed;
        info.duration = duration;
        return info;
    }

    // Two libraries share the name "Pack"; the second one is disabled.
    struct SmallCatalogue
    {
        // The third value is false only for /lib/b, the library the cases treat as disabled.
        // Selecting by index (view 3, 4, 5) tells the two "Pack" entries apart even though they
        // share a name.
        std::vector<Library> libraries {
            { "Pack", "/lib/a", true, 0, false },
            { "Pack", "/lib/b", false, 0, false },
            { "Other", "/lib/o", true, 0, false },
        };

        // The records are built by an immediately invoked lambda. Deep Pad.mid sits in the
        // disabled library. Empty.mid is analysed with a duration of 0.0. New.mid is not analysed
        // but carries an "A Minor" tag. Stray.mid names library "Pack" but lies in /elsewhere,
        // under neither Pack folder. groove.mid has the lower-case tag "deep house".
        std::vector<MIDIFileInfo> files = []
        {
            std::vector<MIDIFileInfo> f;
            f.push_back (record ("Bassline Am.mid", "/lib/a", "Pack", "A Minor", "C/Am", { "Bassline", "A Minor" }, true, 4.0));
            f.back().instrument = "Synth Bass 1";
            f.back().containsChords = true;
            f.push_back (record ("Deep Pad.mid", "/lib/b", "Pack", "C Major", "C/Am", { "Pad" }, true, 2.0));
            f.push_back (record ("Chords 120.mid", "/lib/o", "Other", "A Minor (Maj 6th)", "C/Am", { "Deep House", "Chords", "120 BPM" }, true, 8.0));
            f.back().favorite = true;
            f.back().containsSingleNotes = true;
            f.push_back (record ("Empty.mid", "/lib/o", "Other", "---", "---", {}, true, 0.0));
            f.push_back (record ("New.mid", "/lib/o", "Other", "---", "", { "A Minor" }, false, 0.0));
            f.push_back (record ("Stray.mid", "/elsewhere", "Pack", "", "", {}, false, 0.0));
            f.push_back (record ("groove.mid", "/lib/o", "Other", "G Major", "G/Em", { "deep house", "Bass Loop" }, true, 1.0));
            return f;
        }();

        // Full paths, matched against each record's fullPath. Its order does not decide the listed
        // order.
        std::vector<juce::String> recentlyPlayed;

        // Walks the records in catalogue order, so every expected list below follows the order of
        // files and not the order of any filter input.
        juce::StringArray listedNames (const FilterSettings& settings) const
        {
            juce::StringArray names;
            for (const auto& f : files)
                if (recordPassesFilters (f, libraries, recentlyPlayed, settings))
                    names.add (f.fileName);
            return names;
        }
    };

    // The cases use 0 for all files, 1 for favourites, 2 for recently played, and 3 upward for
    // library index minus 3. View 5 is therefore "Other". Indexes outside that range, such as 99
    // or -1, fall back to all files.
    FilterSettings view (int index)
    {
        FilterSettings s;
        s.selectedLibraryIndex = index;
        return s;
    }

    // Id 1 is the All Keys item, whose text is ignored. With other ids the text is a menu item
    // whose trailing count in parentheses is cut before matching. So "A Minor (7)" matches the key
    // "A Minor (Maj 6th)" through the mode cut, and matches New.mid through its tag.
    FilterSettings keyFilter (int id, const char* text)
    {
        FilterSettings s;
        s.keyFilterId = id;
        s.keyFilterText = text;
        return s;
    }

    // Tag matching is exact after the count is cut. "Deep House (4)" finds only the "Deep House"
    // tag, never groove.mid's "deep house".
    FilterSettings tagFilter (int id, const char* text)
    {
        FilterSettings s;
        s.tagFilterId = id;
        s.tagFilterText = text;
        return s;
    }

    // The typed text is lower-cased and matched against name, instrument, tags, key and relative
    // key. The library name is not searched. The text is not trimmed: " " matches New.mid through
    // its "A Minor" tag, while Stray.mid has no space in any field and is left out.
    FilterSettings search (const char* text)
    {
        FilterSettings s;
        s.searchText = text;
        return s;
    }

    // The all-files result. Deep Pad.mid (disabled library) and Empty.mid (analysed, zero
    // duration) are the two records missing.
    const juce::StringArray everyShown { "Bassline Am.mid", "Chords 120.mid", "New.mid", "Stray.mid", "groove.mid" };

    TEST (FilterFiles, RecordTests)
    {
        struct Case
        {
            const char* what;
            FilterSettings settings;
            juce::StringArray expected;
        };
        // Each case sets one filter on default settings. The "(12)" and "(7)" counts need not
        // match real counts, because the count is cut before matching.
        const Case cases[] = {
            { "all files: disabled library and analysed empty file hidden", view (0), everyShown },
            { "favourites", view (1), { "Chords 120.mid" } },
            { "own folder of the first Pack only", view (3), { "Bassline Am.mid" } },
            { "disabled Pack shows nothing", view (4), {} },
            { "other library", view (5), { "Chords 120.mid", "New.mid", "groove.mid" } },
            { "index past the last library", view (99), everyShown },
            { "negative index", view (-1), everyShown },
            { "relative key item", keyFilter (2, "C/Am (12)"), { "Bassline Am.mid", "Chords 120.mid" } },
            { "key, mode cut and key tag", keyFilter (3, "A Minor (7)"), { "Bassline Am.mid", "Chords 120.mid", "New.mid" } },
            { "key text read through the key cut only", keyFilter (2, "A Minor"), { "Bassline Am.mid", "Chords 120.mid", "New.mid" } },
            { "All Keys ignores the text", keyFilter (1, "A Minor (7)"), everyShown },
            { "tag exact and case-sensitive", tagFilter (2, "Deep House (4)"), { "Chords 120.mid" } },
            { "lower-case tag", tagFilter (2, "deep house (1)"), { "groove.mid" } },
            { "All Tags ignores the text", tagFilter (1, "Deep House (4)"), everyShown },
            { "search: name, instrument and tag", search ("bass"), { "Bassline Am.mid", "groove.mid" } },
            { "search lower-cases the typed text", search ("BASS"), { "Bassline Am.mid", "groove.mid" } },
            { "search: instrument", search ("synth b"), { "Bassline Am.mid" } },
            { "search: relative key", search ("g/em"), { "groove.mid" } },
            { "search: key with mode", search ("maj 6th"), { "Chords 120.mid" } },
            { "search: not trimmed", search (" "), { "Bassline Am.mid", "Chords 120.mid", "New.mid", "groove.mid" } },
            { "search: library name is not searched", search ("other"), {} },
        };

        // One shared catalogue for all cases. Failures print the case's description.
        const SmallCatalogue catalogue;
        for (const auto& c : cases)
            EXPECT_EQ (catalogue.listedNames (c.settings), c.expected) << c.what;
    }

    // The recently played view is empty until paths are given. It then lists only records in
    // catalogue order: Deep Pad.mid is dropped with its disabled library, and "/nowhere.mid"
    // matches no record.
    TEST (FilterFiles, RecentlyPlayedViewListsInCatalogueOrder)
    {
        SmallCatalogue catalogue;
        EXPECT_EQ (catalogue.listedNames (view (2)), juce::StringArray {});

        catalogue.recentlyPlayed = { "/lib/o/New.mid", "/lib/a/Bassline Am.mid", "/lib/b/Deep Pad.mid", "/nowhere.mid" };
        EXPECT_EQ (catalogue.listedNames (view (2)), (juce::StringArray { "Bassline Am.mid", "New.mid" }));
    }

    // All filters must pass together. Library "Other" plus key "A Minor" leaves Chords 120.mid (by
    // key) and New.mid (by tag), and search "mid" keeps both. Adding the tag "Chords" then leaves
    // only Chords 120.mid.
    TEST (FilterFiles, FiltersCombine)
    {
        const SmallCatalogue catalogue;
        auto s = keyFilter (2, "A Minor (3)");
        s.selectedLibraryIndex = 5;
        s.searchText = "mid";
        EXPECT_EQ (catalogue.listedNames (s), (juce::StringArray { "Chords 120.mid", "New.mid" }));
        s.tagFilterId = 4;
        s.tagFilterText = "Chords (1)";
        EXPECT_EQ (catalogue.listedNames (s), juce::StringArray { "Chords 120.mid" });
    }

    // Each included record logs "Included: <name> chords=<0|1> notes=<0|1>" in list order. The
    // filtered entries must carry every field of the record, not just the displayed name.
    TEST (FilterFiles, ListsFullCopiesWritesOneLinePerRecordAndCounts)
    {
        const SmallCatalogue catalogue;
        test::captureDiagnosticLines();
        const auto outcome = filterFiles (catalogue.files, catalogue.libraries, {}, search ("bass"), {});
        const auto log = test::capturedDiagnosticLines();

        EXPECT_EQ (log, "[FILTER DEBUG] Included: Bassline Am.mid chords=1 notes=0\n"
                        "[FILTER DEBUG] Included: groove.mid chords=0 notes=0\n");
        ASSERT_EQ (outcome.filteredFiles.size(), 2u);
        const auto& copy = outcome.filteredFiles[0];
        const auto& original = catalogue.files[0];
        EXPECT_EQ (copy.fullPath, original.fullPath);
        EXPECT_EQ (copy.tags, original.tags);
        EXPECT_EQ (copy.instrument, original.instrument);
        EXPECT_EQ (copy.relativeKey, original.relativeKey);
        EXPECT_TRUE (copy.containsChords && copy.analyzed);
        EXPECT_EQ (outcome.countText, "2 files");
    }

    // One kept vector is reused across texts, starting with six entries and a stale first record.
    // Each call must shrink or grow it to the fresh size and overwrite what was there. The result
    // then arrives only in kept, leaving outcome.filteredFiles empty.
    TEST (FilterFiles, RefilledListEqualsAFreshOne)
    {
        const SmallCatalogue catalogue;
        std::vector<MIDIFileInfo> kept (6);
        kept[0].fileName = "stale.mid";
        kept[0].tags = { "stale" };
        test::captureDiagnosticLines();
        for (const char* text : { "bass", "", "mid", "no such text", "a" })
        {
            const auto fresh = filterFiles (catalogue.files, catalogue.libraries, {}, search (text), {});
            const auto outcome = filterFiles (catalogue.files, catalogue.libraries, {}, search (text), {}, kept);
            EXPECT_TRUE (outcome.filteredFiles.empty());
            ASSERT_EQ (kept.size(), fresh.filteredFiles.size()) << text;
            for (size_t i = 0; i < kept.size(); ++i)
            {
                EXPECT_EQ (kept[i].fullPath, fresh.filteredFiles[i].fullPath) << text;
                EXPECT_EQ (kept[i].tags, fresh.filteredFiles[i].tags) << text;
                EXPECT_EQ (kept[i].favorite, fresh.filteredFiles[i].favorite) << text;
            }
            EXPECT_EQ (outcome.countText, fresh.countText);
        }
        // Drops the captured lines; only the lists are checked here.
        test::capturedDiagnosticLines();
    }

    // Field-by-field equality over every field the refill must copy, strings and non-strings
    // alike.
    bool sameRecord (const MIDIFileInfo& a, const MIDIFileInfo& b)
    {
        return a.fileName == b.fileName && a.fullPath == b.fullPath && a.key == b.key
               && a.relativeKey == b.relativeKey && a.libraryName == b.libraryName
               && a.duration == b.duration && a.durationBeats == b.durationBeats && a.bpm == b.bpm
               && a.fileSize == b.fileSize && a.instrument == b.instrument && a.mood == b.mood
               && a.tags == b.tags && a.analyzed == b.analyzed && a.analyzing == b.analyzing
               && a.favorite == b.favorite && a.containsChords == b.containsChords
               && a.containsSingleNotes == b.containsSingleNotes;
    }

    // A kept list whose entries already share the records' strings must still take every
    // other field, and stale strings of the same tag count must be replaced.
    TEST (FilterFiles, RefilledListTakesEveryFieldOfTheRecords)
    {
        // Gives every record values for the fields record() leaves at default. A refill that
        // skipped those fields would then leave visible differences.
        SmallCatalogue catalogue;
        for (auto& f : catalogue.files)
        {
            f.durationBeats = f.duration * 2.0;
            f.bpm = 90.0;
            f.fileSize = 1234;
            f.mood = "Dark";
        }

        // Each kept entry starts as a copy of its record, so strings are shared. Every non-string
        // field is then changed, so only a full copy can restore it.
        std::vector<MIDIFileInfo> kept;
        for (const auto& f : catalogue.files)
        {
            auto stale = f;
            stale.duration += 1.0;
            stale.durationBeats += 1.0;
            stale.bpm += 1.0;
            stale.fileSize += 1;
            stale.analyzed = ! f.analyzed;
            stale.analyzing = true;
            stale.favorite = ! f.favorite;
            stale.containsChords = ! f.containsChords;
            stale.containsSingleNotes = ! f.containsSingleNotes;
            kept.push_back (stale);
        }
        // Same tag counts, other texts: the records shift up by one in the list.
        for (size_t i = 0; i + 1 < kept.size(); ++i)
            kept[i].tags = kept[i + 1].tags;

        // The refill runs first, so kept holds the stale entries when filterFiles receives it. The
        // second run gives the reference list.
        test::captureDiagnosticLines();
        filterFiles (catalogue.files, catalogue.libraries, {}, view (0), {}, kept);
        const auto fresh = filterFiles (catalogue.files, catalogue.libraries, {}, view (0), {});
        test::capturedDiagnosticLines();

        ASSERT_EQ (kept.size(), fresh.filteredFiles.size());
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_TRUE (sameRecord (kept[i], fresh.filteredFiles[i])) << kept[i].fileName;
    }

    // The lines go out in blocks: every one must arrive whole, once and in order, however
    // the lines fall across block ends, even at 100,000 records when the file keeps up.
    TEST (FilterFiles, DiagnosticLinesOfALargeListAreCompleteAndInOrder)
    {
        // Sizes the records so diagnostic lines fall differently across the writer's blocks.
        struct Case
        {
            const char* what;
            int records;
            int nameLength;
            int longNameAt; // -1 for none
        };
        // "[FILTER DEBUG] Included: " is 25 bytes, and " chords=0" + " notes=0" + "\n" is 18. A
        // name of 64 - 43 = 21 bytes therefore makes every line exactly 64 bytes.
        static constexpr int lineOverhead = 25 + 18; // prefix, flags and line break
        const Case cases[] = {
            { "many short lines over several blocks", 5000, 30, -1 },
            { "lines that fill each block exactly", 1025, 64 - lineOverhead, -1 },
            { "a line longer than a whole block", 900, 40, 450 },
            { "a long line first", 300, 40, 0 },
            { "a run at 100,000 records, to a file that keeps up", 100000, 60, -1 },
        };

        for (const auto& c : cases)
        {
            std::vector<MIDIFileInfo> files;
            std::string expected;
            for (int i = 0; i < c.records; ++i)
            {
                // Names are padded at the front to the case's length with 'a' on even records and
                // 'b' on odd ones, so neighbouring lines differ. For example, record 7 at length
                // 30 becomes 25 'b's then "7.mid". The record at longNameAt gets 70000 bytes
                // instead.
                const int length = i == c.longNameAt ? 70000 : c.nameLength;
                auto name = std::to_string (i) + ".mid";
                name.insert (0, (size_t) length - name.size(), i % 2 == 0 ? 'a' : 'b');

                MIDIFileInfo f;
                f.fileName = juce::String::fromUTF8 (name.data(), (int) name.size());
                f.fullPath = "/lib/" + f.fileName;
                f.containsChords = i % 3 == 0;
                f.containsSingleNotes = i % 5 == 0;
                files.push_back (f);
                expected += "[FILTER DEBUG] Included: " + name + (f.containsChords ? " chords=1" : " chords=0")
                            + (f.containsSingleNotes ? " notes=1\n" : " notes=0\n");
            }

            // No libraries are passed, and view 0 lists every record here, so the log must hold
            // every record's line.
            test::captureDiagnosticLines();
            const auto outcome = filterFiles (files, {}, {}, view (0), {});
            const auto log = test::capturedDiagnosticLines();

            EXPECT_EQ (outcome.filteredFiles.size(), files.size()) << c.what;
            // Sizes are compared first. The equality check goes through EXPECT_TRUE so that a
            // mismatch does not print both logs in full.
            EXPECT_EQ (log.size(), expected.size()) << c.what;
            EXPECT_TRUE (log == expected) << c.what;
        }
    }

    // The text is always "<n> files", with no singular form for 1.
    TEST (FilterFiles, CountText)
    {
        EXPECT_EQ (fileCountText (0), "0 files");
        EXPECT_EQ (fileCountText (1), "1 files");
        EXPECT_EQ (fileCountText (123456), "123456 files");
    }

    // With no rows, the selection is -1 with no select and no follow-up. The pending path is kept
    // for a later run that may list it.
    TEST (FilterFiles, EmptyResultSelectsNothing)
    {
        const SmallCatalogue catalogue;
        SelectionState state;
        state.selectedFileIndex = 2;
        state.pendingSelectedPath = "/lib/a/Bassline Am.mid";
        const auto outcome = filterFiles (catalogue.files, catalogue.libraries, {}, search ("no such text"), state);
        EXPECT_TRUE (outcome.filteredFiles.empty());
        EXPECT_EQ (outcome.countText, "0 files");
        EXPECT_EQ (outcome.selection.selectedFileIndex, -1);
        EXPECT_FALSE (outcome.selection.selectRowSilently);
        EXPECT_EQ (outcome.selection.followUp, FilterFollowUp::none);
        EXPECT_EQ (outcome.selection.pendingSelectedPath, state.pendingSelectedPath);
    }

    /** Rows "/a.mid", "/b.mid", "/c.mid". */
    std::vector<MIDIFileInfo> threeFiles()
    {
        // Rows 0, 1 and 2 hold "/a.mid", "/b.mid" and "/c.mid", so a path in a case names its row
        // directly.
        std::vector<MIDIFileInfo> list (3);
        list[0].fullPath = "/a.mid";
        list[1].fullPath = "/b.mid";
        list[2].fullPath = "/c.mid";
        return list;
    }

    TEST (FilterFiles, SelectionRestore)
    {
        const auto list = threeFiles();

        struct Case
        {
            const char* what;
            SelectionState state;
            int row;
            bool select;
            const char* pendingAfter;
            FilterFollowUp followUp;
        };
        using F = FilterFollowUp;
        // The state fields in order are row, pending path, player's file, a flag, selected path
        // and displaced path. When the flag is false, a found pending path or a row past the end
        // asks for loadSelectedFile. When it is true, the follow-up is none. A player's file that
        // is listed wins over a pending path and asks adoptPlayerSequence. A selected path that
        // moved is followed to its new row.
        const Case cases[] = {
            { "valid row kept, whatever record stands there", { 1, "", "/c.mid", false }, 1, false, "", F::none },
            { "valid row kept even when nothing is loaded", { 2, "", "", false }, 2, false, "", F::none },
            { "row past the end: row 0, load it", { 5, "", "", false }, 0, true, "", F::loadSelectedFile },
            { "no row yet, file loaded: row 0 only", { -1, "", "", true }, 0, true, "", F::none },
            { "pending path found and consumed", { 0, "/b.mid", "", false }, 1, true, "", F::loadSelectedFile },
            { "pending path found, preview already loaded", { 0, "/b.mid", "", true }, 1, true, "", F::none },
            { "pending path missing: row 0, stays pending", { 1, "/zzz.mid", "", false }, 0, true, "/zzz.mid", F::loadSelectedFile },
            { "player's file wins over pending path", { -1, "/b.mid", "/c.mid", true }, 2, true, "/b.mid", F::adoptPlayerSequence },
            { "player's file is the pending path", { -1, "/c.mid", "/c.mid", false }, 2, true, "", F::adoptPlayerSequence },
            { "player's file filtered out: row 0, roll keeps it", { 7, "", "/gone.mid", true }, 0, true, "", F::adoptPlayerSequence },
            { "selected file still in its row", { 1, "", "/b.mid", true, "/b.mid" }, 1, false, "", F::none },
            { "selected file moved: its row, nothing loaded", { 0, "", "/a.mid", true, "/c.mid" }, 2, true, "", F::none },
            { "selected file moved, list shorter than its old row", { 9, "", "", false, "/b.mid" }, 1, true, "", F::none },
            { "selected file left the list: row number kept", { 1, "", "/a.mid", true, "/gone.mid" }, 1, false, "", F::none },
            { "selected file left, row past the end: re-found", { 4, "", "/c.mid", true, "/gone.mid" }, 2, true, "", F::adoptPlayerSequence },
            { "a pending path goes before the selected file", { 0, "/b.mid", "", true, "/c.mid" }, 1, true, "", F::none },
        };

        for (const auto& c : cases)
        {
            // The displaced row is left out here, so restoreSelection uses its default.
            const auto outcome = restoreSelection (list, c.state);
            EXPECT_EQ (outcome.selectedFileIndex, c.row) << c.what;
            EXPECT_EQ (outcome.selectRowSilently, c.select) << c.what;
            EXPECT_EQ (outcome.pendingSelectedPath, c.pendingAfter) << c.what;
            EXPECT_EQ (outcome.followUp, c.followUp) << c.what;
        }
    }

    // The previewed file that a run moved the selection off is remembered while it stays out
    // of the list and the selection stays the runs' own, and takes the selection back when
    // it is listed again.
    TEST (FilterFiles, ThePreviewedFileTakesBackTheSelectionItWasMovedOff)
    {
        const auto list = threeFiles();

        struct Case
        {
            const char* what;
            SelectionState state;
            int displacedRow;
            int row;
            bool select;
            FilterFollowUp followUp;
            const char* displacedAfter;
        };
        using F = FilterFollowUp;
        // displacedRowUnknown means the caller did not look the file up, and -1 means the caller
        // found it unlisted. A looked-up row is checked against the list: for "/b.mid", 0 and 9
        // are rejected and row 1 is found.
        constexpr int unknown = displacedRowUnknown;
        const Case cases[] = {
            { "previewed file left, its row number kept: remembered", { 1, "", "/gone.mid", true, "/gone.mid" }, unknown, 1, false, F::none, "/gone.mid" },
            { "previewed file left, list shorter: row 0, remembered", { 5, "", "/gone.mid", true, "/gone.mid" }, unknown, 0, true, F::adoptPlayerSequence, "/gone.mid" },
            { "still away: the runs' row stays, still remembered", { 2, "", "/gone.mid", true, "/c.mid", "/gone.mid" }, unknown, 2, false, F::none, "/gone.mid" },
            { "still away by the caller's lookup", { 2, "", "/gone.mid", true, "/c.mid", "/gone.mid" }, -1, 2, false, F::none, "/gone.mid" },
            { "listed again: selected again, nothing loaded", { 2, "", "/b.mid", true, "/c.mid", "/b.mid" }, unknown, 1, true, F::none, "" },
            { "listed again, row from the caller's lookup", { 2, "", "/b.mid", true, "/c.mid", "/b.mid" }, 1, 1, true, F::none, "" },
            { "a lookup naming another row is not trusted", { 2, "", "/b.mid", true, "/c.mid", "/b.mid" }, 0, 1, true, F::none, "" },
            { "a lookup past the list is not trusted", { 2, "", "/b.mid", true, "/c.mid", "/b.mid" }, 9, 1, true, F::none, "" },
            { "another file previewed since: forgotten", { 2, "", "/a.mid", true, "/c.mid", "/b.mid" }, unknown, 2, false, F::none, "" },
            { "the selection was elsewhere when it left: nothing remembered", { 1, "", "/gone.mid", true, "/left-too.mid" }, unknown, 1, false, F::none, "" },
            { "no player file: nothing remembered", { 1, "", "", true, "/gone.mid", "/gone.mid" }, unknown, 1, false, F::none, "" },
            { "a pending path waits: the player's file is looked for as before", { 0, "/c.mid", "/b.mid", true, "/a.mid", "/b.mid" }, unknown, 1, true, F::adoptPlayerSequence, "" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // displacedPath in the outcome is what the next run must be given, and it is empty
            // once the file is forgotten or reselected.
            const auto outcome = restoreSelection (list, c.state, c.displacedRow);
            EXPECT_EQ (outcome.selectedFileIndex, c.row);
            EXPECT_EQ (outcome.selectRowSilently, c.select);
            EXPECT_EQ (outcome.followUp, c.followUp);
            EXPECT_EQ (outcome.displacedPath, c.displacedAfter);
        }

        // An empty list selects nothing and forgets nothing.
        const std::vector<MIDIFileInfo> none;
        // With no rows, the displaced path is remembered when the selected path or the earlier
        // displaced path is the player's file. In the third case neither is, so nothing is
        // remembered.
        EXPECT_EQ (restoreSelection (none, { 1, "", "/b.mid", true, "/b.mid" }).displacedPath, "/b.mid");
        EXPECT_EQ (restoreSelection (none, { -1, "", "/b.mid", true, "", "/b.mid" }).displacedPath, "/b.mid");
        EXPECT_EQ (restoreSelection (none, { 1, "", "/b.mid", true, "/a.mid" }).displacedPath, "");
    }

    // A full run finds the remembered file's row from its position in allFiles, as the
    // caller's path index gives it, without reading the listed paths.
    TEST (FilterFiles, RunFindsTheRememberedFileByItsPosition)
    {
        // With view 0 the list is Bassline Am, Chords 120, New, Stray, groove. Row 2 is New.mid,
        // which sits at position 4 in catalogue.files. The run must turn position 4 into row 2.
        const SmallCatalogue catalogue;
        test::captureDiagnosticLines();
        const auto all = filterFiles (catalogue.files, catalogue.libraries, {}, view (0), {});
        ASSERT_GE (all.filteredFiles.size(), 3u);
        const auto& path = all.filteredFiles[2].fullPath;
        int position = -1;
        for (size_t i = 0; i < catalogue.files.size(); ++i)
            if (catalogue.files[i].fullPath == path)
                position = (int) i;

        for (const auto known : { true, false })
        {
            // The player has the remembered file, the selection sits on row 0's path, and that
            // file is the displaced one. A run listing it again moves the selection back to row 2
            // silently and clears the memory.
            SelectionState state { 0, "", path, true, all.filteredFiles[0].fullPath, path };
            if (known)
                state.displacedPosition = position;
            const auto outcome = filterFiles (catalogue.files, catalogue.libraries, {}, view (0), state);
            EXPECT_EQ (outcome.selection.selectedFileIndex, 2) << (known ? "by position" : "by text");
            EXPECT_TRUE (outcome.selection.selectRowSilently);
            EXPECT_TRUE (outcome.selection.displacedPath.isEmpty());

            // In the known pass, -1 says the file is not in allFiles. In the other pass,
            // unknownPosition makes the run search by text. In both passes, "/elsewhere.mid" stays
            // remembered and row 0 is kept.
            state.displacedPosition = known ? -1 : SelectionState::unknownPosition;
            state.displacedPath = "/elsewhere.mid";
            state.playerLoadedPath = state.displacedPath;
            const auto away = filterFiles (catalogue.files, catalogue.libraries, {}, view (0), state);
            EXPECT_EQ (away.selection.selectedFileIndex, 0);
            EXPECT_EQ (away.selection.displacedPath, "/elsewhere.mid");
        }
        test::capturedDiagnosticLines();
    }

    // A file listed twice (two records of one path): the row holding a copy of the selected
    // record itself comes first, else the namesake nearest the old row.
    TEST (FilterFiles, SelectedFileListedTwice)
    {
        // Rows 1 and 4 share "/twice.mid". From a fresh string the nearer row wins: from row 2 it
        // is row 1, and from row 3 it is row 4. A copy of row 4's own path always gives row 4,
        // even from row 0.
        std::vector<MIDIFileInfo> list (6);
        for (size_t i = 0; i < list.size(); ++i)
            list[i].fullPath = "/" + juce::String ((int) i) + ".mid";
        list[1].fullPath = juce::String ("/twice.mid");
        list[4].fullPath = juce::String ("/twice.mid");

        struct Case
        {
            int previous;
            bool sameRecordAsRow4;
            int row;
        };
        for (const auto c : { Case { 0, false, 1 }, Case { 2, false, 1 }, Case { 3, false, 4 }, Case { 5, false, 4 }, Case { 40, false, 4 }, Case { 0, true, 4 }, Case { 2, true, 4 } })
        {
            SelectionState state;
            state.selectedFileIndex = c.previous;
            // Copying list[4].fullPath shares row 4's string, which is what marks the case as row
            // 4's record. The other branch builds a separate string with the same text.
            state.selectedPath = c.sameRecordAsRow4 ? list[4].fullPath : juce::String ("/twice.mid");
            EXPECT_EQ (restoreSelection (list, state).selectedFileIndex, c.row) << "from row " << c.previous << (c.sameRecordAsRow4 ? ", row 4's record" : "");
        }
    }

    // The pending path arrives from the stores as a string of its own: rows are found by
    // their text, whether it shares a prefix, has letters beyond ASCII or differs only at
    // the end.
    TEST (FilterFiles, PendingPathIsFoundByItsText)
    {
        // Paths chosen to share prefixes, end differently or hold non-ASCII bytes, so a prefix or
        // byte-length match would pick the wrong row.
        const char* paths[] = { "/Packs/Basse_\xc3\xa9t\xc3\xa9.mid", "/Packs/Basse_\xc3\xa9t\xc3\xa9.midi", "/Packs/Basse.mid", "/Packs/Basse", "/Packs/\xe2\x99\xaf.mid" };
        std::vector<MIDIFileInfo> list;
        for (auto* p : paths)
        {
            list.emplace_back();
            list.back().fullPath = juce::String::fromUTF8 (p);
        }

        for (size_t row = 0; row < list.size(); ++row)
        {
            SelectionState state;
            state.pendingSelectedPath = juce::String::fromUTF8 (paths[row]);
            // Makes sure the pending string is a separate copy, so the row can only be found by
            // comparing text.
            ASSERT_NE (state.pendingSelectedPath.getCharPointer(), list[row].fullPath.getCharPointer());
            const auto outcome = restoreSelection (list, state);
            EXPECT_EQ (outcome.selectedFileIndex, (int) row) << paths[row];
            EXPECT_TRUE (outcome.pendingSelectedPath.isEmpty()) << paths[row];
        }
    }

    // The first run finds the saved path at row 2, asks to load it and consumes it. The second run
    // passes the player's file as New.mid under search "bass". That leaves two rows, so old row 2
    // is past the end: New.mid is looked for, missed, and row 0 is selected silently with
    // adoptPlayerSequence.
    TEST (FilterFiles, RunFindsTheSavedPathThenKeepsTheRow)
    {
        const SmallCatalogue catalogue;
        SelectionState state;
        state.pendingSelectedPath = "/lib/o/New.mid";
        test::captureDiagnosticLines();
        auto first = filterFiles (catalogue.files, catalogue.libraries, {}, view (0), state);
        EXPECT_EQ (first.selection.selectedFileIndex, 2);
        EXPECT_EQ (first.selection.followUp, FilterFollowUp::loadSelectedFile);
        EXPECT_TRUE (first.selection.pendingSelectedPath.isEmpty());

        state = { first.selection.selectedFileIndex, first.selection.pendingSelectedPath, "/lib/o/New.mid", true };
        const auto second = filterFiles (catalogue.files, catalogue.libraries, {}, search ("bass"), state);
        test::capturedDiagnosticLines();
        // Two rows left: row 2 is gone, so the previewed file is looked for and is not there.
        EXPECT_EQ (second.selection.selectedFileIndex, 0);
        EXPECT_TRUE (second.selection.selectRowSilently);
        EXPECT_EQ (second.selection.followUp, FilterFollowUp::adoptPlayerSequence);
    }
} // namespace
} // namespace corvanta
