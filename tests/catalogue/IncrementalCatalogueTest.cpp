/*
 * Checks that the catalogue's incremental filter runs and menus equal full recomputations over the
 * same state. A seeded RandomCatalogue draws records, changes and filter settings. After each
 * random step, the fixture runs the catalogue's own filterFiles and menu builders. Their results
 * are compared row by row, through captured diagnostic lines, against the free filterFiles,
 * buildKeyFilterMenu and buildTagFilterMenu applied to all records. In-place changes are reported
 * through recordChanged, while appends, library toggles and plays are not reported, so the
 * incremental path has to notice those itself. A second test traces how a tag's first-seen
 * position moves when its earliest record drops it.
 */
#include "CapturedLines.h"
#include "CatalogueTestHost.h"

#include "catalogue/FilterMenus.h"

#include <algorithm>
#include <random>

namespace corvanta
{
namespace
{
    // Two records count as equal when every field listed here matches. Fields not listed are
    // ignored.
    bool sameRecord (const MIDIFileInfo& a, const MIDIFileInfo& b)
    {
        return a.fileName == b.fileName && a.fullPath == b.fullPath && a.key == b.key && a.relativeKey == b.relativeKey
               && a.libraryName == b.libraryName && a.duration == b.duration && a.durationBeats == b.durationBeats
               && a.bpm == b.bpm && a.fileSize == b.fileSize && a.instrument == b.instrument && a.mood == b.mood
               && a.tags == b.tags && a.analyzed == b.analyzed && a.analyzing == b.analyzing && a.favorite == b.favorite
               && a.containsChords == b.containsChords && a.containsSingleNotes == b.containsSingleNotes;
    }

    // Flattens a menu into one line per entry (kind as a number, id, text) plus the selected id.
    // Two menus then compare as strings, and a failure prints both.
    juce::String describe (const FilterMenu& menu)
    {
        juce::String out;
        for (const auto& e : menu.entries)
            out << (int) e.kind << " " << e.id << " " << e.text << "\n";
        return out << "selected " << menu.selectedId;
    }

    /** Random records and random changes to them, drawn from small vocabularies so that
        texts repeat, vanish and come back. */
    class RandomCatalogue
    {
    public:
        explicit RandomCatalogue (unsigned seed)
            : random (seed)
        {
        }

        // n must be positive, or the modulo divides by zero.
        int pick (int n) { return (int) (random() % (unsigned) n); }
        bool chance (int percent) { return pick (100) < percent; }

        // Two libraries share the name Pack at different paths.
        std::vector<Library> libraries {
            { "Pack", "/lib/a", true, 0, false },
            { "Pack", "/lib/b", true, 0, false },
            { "Other", "/lib/o", true, 0, false },
        };

        MIDIFileInfo record()
        {
            // The vocabularies mix case variants such as 'Bass' and 'bassline', or 'Deep House'
            // and 'deep house'. They also include accented text, the '---' placeholder, empty
            // keys, and tags equal to key names, so texts collide across menus.
            static const char* names[] { "Bass", "bassline", "Pad", "Lead", "Arp", "Kick", "Groove", "Chords", "Épique", "Loop" };
            static const char* keys[] { "---", "", "A Minor", "A Minor (Maj 6th)", "C Major", "C# Minor", "Db Minor", "D Dorian", "G Major", "B Dim" };
            static const char* relatives[] { "---", "", "C/Am", "G/Em", "C#/A#m", "D/Bm" };
            static const char* tags[] { "Bass", "Deep House", "Chords", "120 BPM", "90 BPM", "A Minor", "C Major", "C# Minor", "Sitar", "Kick", "Keys", "D Dorian", "deep house", "Bass Loop", "B Dim" };
            static const char* instruments[] { "---", "Synth Bass 1", "Acoustic Grand Piano" };

            MIDIFileInfo r;
            const auto& library = libraries[(size_t) pick (3)];
            // serial makes every file name, and so every path, unique even when the word repeats.
            // The extension alternates in case between .mid and .MIDI.
            r.fileName = juce::String (names[pick (10)]) + " " + juce::String (serial++) + (chance (50) ? ".mid" : ".MIDI");
            r.fullPath = library.path + "/" + r.fileName;
            r.libraryName = library.name;
            r.key = keys[pick (10)];
            r.relativeKey = relatives[pick (6)];
            r.instrument = instruments[pick (3)];
            // Zero to four tags, possibly the same one more than once.
            for (int t = pick (5); t > 0; --t)
                r.tags.add (tags[pick (15)]);
            r.analyzed = chance (60);
            r.duration = chance (20) ? 0.0 : (double) pick (30);
            r.containsChords = chance (50);
            r.containsSingleNotes = chance (50);
            r.favorite = chance (10);
            return r;
        }

        /** What an analysis or a user's edit may change, keeping the record's identity. */
        void change (MIDIFileInfo& r)
        {
            auto fresh = record();
            fresh.fullPath = r.fullPath;
            fresh.libraryName = r.libraryName;
            if (chance (80))
                fresh.fileName = r.fileName;
            r = fresh;
        }

        FilterSettings settings (const FilterMenu& keyMenu, const FilterMenu& tagMenu)
        {
            static const char* searches[] { "", "", "bass", " ", "a min", "épi", "120" };
            FilterSettings s;
            // Gives 0 to 6, more values than there are libraries.
            s.selectedLibraryIndex = pick (7);
            const auto choose = [this] (const FilterMenu& menu, int& id, juce::String& text)
            {
                std::vector<const FilterMenuEntry*> items;
                for (const auto& e : menu.entries)
                    if (e.kind == FilterMenuEntry::Kind::item)
                        items.push_back (&e);
                const auto* item = items[(size_t) pick ((int) items.size())];
                id = item->id;
                text = item->text;
            };
            if (chance (50))
                choose (keyMenu, s.keyFilterId, s.keyFilterText);
            if (chance (50))
                choose (tagMenu, s.tagFilterId, s.tagFilterText);
            // The empty search is listed twice, so it is drawn twice as often. A lone blank and
            // accented text are also tested.
            s.searchText = searches[pick (7)];
            return s;
        }

    private:
        std::mt19937 random;
        int serial = 0;
    };

    class IncrementalCatalogue : public test::CatalogueTest
    {
    protected:
        /** One filter run of the catalogue against a full run over the same state. */
        void expectFilterRunLikeAFullOne (const FilterSettings& settings, const char* step)
        {
            // The full run takes its library index from the catalogue rather than from settings.
            // The selection it starts from is copied from the catalogue and the host before the
            // catalogue's own run changes them.
            auto full = settings;
            full.selectedLibraryIndex = catalogue->selectedLibraryIndex;
            SelectionState before;
            before.selectedFileIndex = catalogue->selectedFileIndex;
            before.pendingSelectedPath = catalogue->pendingSelectedPath;
            before.playerLoadedPath = host.loadedPath;
            before.fileLoaded = host.fileLoaded;
            // selectedPath is set only when the index lies inside the filtered list. -1 or a stale
            // index leaves it empty.
            if (juce::isPositiveAndBelow (catalogue->selectedFileIndex, (int) catalogue->filteredFiles.size()))
                before.selectedPath = catalogue->filteredFiles[(size_t) catalogue->selectedFileIndex].fullPath;
            // Looked for by its text here, through the path index there.
            if (catalogue->displacedPreviewPath == host.loadedPath)
                before.displacedPath = catalogue->displacedPreviewPath;

            // Diagnostic lines are captured separately for each run, so that both the order and
            // the content of the lines must match.
            test::captureDiagnosticLines();
            const auto expected = filterFiles (catalogue->allFiles, catalogue->libraries, catalogue->recentlyPlayed, full, before);
            const auto expectedLines = test::capturedDiagnosticLines();

            test::captureDiagnosticLines();
            const auto outcome = catalogue->filterFiles (settings, host.fileLoaded);
            const auto lines = test::capturedDiagnosticLines();

            SCOPED_TRACE (step);
            ASSERT_EQ (catalogue->filteredFiles.size(), expected.filteredFiles.size());
            for (size_t i = 0; i < expected.filteredFiles.size(); ++i)
                ASSERT_TRUE (sameRecord (catalogue->filteredFiles[i], expected.filteredFiles[i])) << "row " << i;
            EXPECT_EQ (outcome.countText, expected.countText);
            EXPECT_EQ (outcome.selection.selectedFileIndex, expected.selection.selectedFileIndex);
            EXPECT_EQ (outcome.selection.selectRowSilently, expected.selection.selectRowSilently);
            EXPECT_EQ (outcome.selection.pendingSelectedPath, expected.selection.pendingSelectedPath);
            EXPECT_EQ (outcome.selection.followUp, expected.selection.followUp);
            EXPECT_EQ (outcome.selection.displacedPath, expected.selection.displacedPath);
            EXPECT_EQ (catalogue->displacedPreviewPath, expected.selection.displacedPath);
            ASSERT_TRUE (lines == expectedLines);
        }

        // Stores the checked menus in keyMenu and tagMenu, which settings() later draws from. The
        // free builders get an empty third argument.
        void expectMenusLikeFullOnes (const juce::String& keyShown, const juce::String& tagShown, const char* step)
        {
            SCOPED_TRACE (step);
            const auto key = catalogue->buildKeyFilterMenu (keyShown);
            const auto tag = catalogue->buildTagFilterMenu (tagShown);
            ASSERT_EQ (describe (key), describe (buildKeyFilterMenu (catalogue->allFiles, keyShown, {})));
            ASSERT_EQ (describe (tag), describe (buildTagFilterMenu (catalogue->allFiles, tagShown, {})));
            keyMenu = key;
            tagMenu = tag;
        }

        // The last menus checked. They must be built before the first 'other filter settings'
        // step, which is why the test starts by building them.
        FilterMenu keyMenu, tagMenu;
    };

    // Records changed in place, appended, starred, sorted; libraries disabled; every filter
    // setting: after each change the kept list, lines and menus equal those of a run over
    // every record.
    TEST_F (IncrementalCatalogue, RunsAfterAnyChangesEqualFullRuns)
    {
        for (const unsigned seed : { 1u, 2u, 3u, 4u })
        {
            SCOPED_TRACE ("seed " + std::to_string (seed));
            makeCatalogue();
            RandomCatalogue random (seed);
            catalogue->libraries = random.libraries;
            for (int i = 0; i < 200; ++i)
                catalogue->allFiles.push_back (random.record());
            // Starts with a pending selection on record 150 of 200.
            catalogue->pendingSelectedPath = catalogue->allFiles[150].fullPath;
            // Appended records bypass the catalogue's path index: previews pick from these.
            std::vector<juce::String> indexedPaths;
            for (const auto& record : catalogue->allFiles)
                indexedPaths.push_back (record.fullPath);

            expectMenusLikeFullOnes ("All Keys", "All Tags", "start");
            FilterSettings settings;
            expectFilterRunLikeAFullOne (settings, "start");

            // Stops early after a fatal failure, because every later step would compare against a
            // broken state.
            for (int step = 0; step < 300 && ! HasFatalFailure(); ++step)
            {
                const char* what = "";
                // Out of ten draws: three give in-place changes, and the default case (a played
                // file) takes one.
                switch (random.pick (10))
                {
                    case 0:
                    case 1:
                    case 2:
                        what = "records changed in place";
                        for (int n = 1 + random.pick (3); n > 0; --n)
                        {
                            const auto position = (size_t) random.pick ((int) catalogue->allFiles.size());
                            // Each in-place change is reported to the catalogue by its position.
                            random.change (catalogue->allFiles[position]);
                            catalogue->recordChanged (position);
                        }
                        break;
                    case 3:
                        what = "records appended";
                        for (int n = 1 + random.pick (25); n > 0; --n)
                            catalogue->allFiles.push_back (random.record());
                        break;
                    case 4:
                    {
                        what = "a star toggled";
                        const auto position = (size_t) random.pick ((int) catalogue->allFiles.size());
                        catalogue->allFiles[position].favorite = ! catalogue->allFiles[position].favorite;
                        catalogue->recordChanged (position);
                        break;
                    }
                    case 5:
                        what = "other filter settings";
                        settings = random.settings (keyMenu, tagMenu);
                        // The catalogue's own index is set to match, since the full run reads it
                        // from there.
                        catalogue->selectedLibraryIndex = settings.selectedLibraryIndex;
                        break;
                    case 6:
                        what = "sorted";
                        catalogue->sortFiles (1 + random.pick (3), random.chance (50));
                        break;
                    case 7:
                    {
                        what = "a library enabled or disabled";
                        auto& library = catalogue->libraries[(size_t) random.pick (3)];
                        // The library's enabled flag flips without any call to the catalogue.
                        library.enabled = ! library.enabled;
                        break;
                    }
                    case 8:
                    {
                        what = "a listed file previewed";
                        const auto& path = indexedPaths[(size_t) random.pick ((int) indexedPaths.size())];
                        const auto& rows = catalogue->filteredFiles;
                        const auto row = std::find_if (rows.begin(), rows.end(), [&path] (const MIDIFileInfo& r)
                                                       { return r.fullPath == path; });
                        // A path not in the current filtered list skips the step and leaves the
                        // state unchanged.
                        if (row == rows.end())
                            break;
                        catalogue->selectedFileIndex = (int) (row - rows.begin());
                        // The row is selected and loaded in the host, so the next run starts with
                        // a loaded file that is on the list.
                        catalogue->displacedPreviewPath = {};
                        host.loadedPath = path;
                        host.fileLoaded = true;
                        break;
                    }
                    default:
                        what = "a file played";
                        // The path is pushed to the front without a call to the catalogue, and the
                        // same path may appear more than once.
                        catalogue->recentlyPlayed.insert (catalogue->recentlyPlayed.begin(), catalogue->allFiles[(size_t) random.pick ((int) catalogue->allFiles.size())].fullPath);
                        break;
                }

                // Menus are rebuilt on 40% of steps, using the chosen texts as the shown values.
                // Other steps keep older menus, so settings may name entries that have since gone.
                if (random.chance (40))
                    expectMenusLikeFullOnes (settings.keyFilterText, settings.tagFilterText, what);
                expectFilterRunLikeAFullOne (settings, what);
                // A second run with nothing changed in between, as the second box's handler does.
                if (random.chance (30))
                    expectFilterRunLikeAFullOne (settings, "run again");
            }
        }
    }

    // A tag's first record drops it: the tag moves to where its next record stands.
    TEST_F (IncrementalCatalogue, FirstSeenOrderFollowsTheRecordsThatStillCountATag)
    {
        const auto make = [] (const char* tag)
        {
            MIDIFileInfo r;
            r.fileName = juce::String (tag) + ".mid";
            r.fullPath = "/lib/" + r.fileName;
            r.tags = { tag };
            return r;
        };
        // Two tags of one section, so the census order decides theirs.
        catalogue->allFiles = { make ("Sitar"), make ("Marimba"), make ("Sitar"), make ("Counterpoint") };
        expectMenusLikeFullOnes ("All Keys", "All Tags", "start");

        // Record 0 no longer counts Sitar but record 2 still does, so Sitar now ranks after
        // Marimba, and Koto comes first.
        catalogue->allFiles[0].tags = { "Koto" };
        catalogue->recordChanged (0);
        expectMenusLikeFullOnes ("All Keys", "All Tags", "first Sitar now Koto");

        // No record carries Sitar any more, so it leaves the menu.
        catalogue->allFiles[2].tags = {};
        catalogue->recordChanged (2);
        expectMenusLikeFullOnes ("All Keys", "All Tags", "no Sitar left");

        // Record 3 trades Counterpoint for Sitar, giving the order Koto, Marimba, Sitar, with
        // Counterpoint gone.
        catalogue->allFiles[3].tags = { "Sitar" };
        catalogue->recordChanged (3);
        expectMenusLikeFullOnes ("All Keys", "All Tags", "Sitar back, last");
    }
} // namespace
} // namespace corvanta
