#include "analysis/DiagnosticWriter.h"
#include "catalogue/FilterFiles.h"
#include "catalogue/FilterMenus.h"
#include "catalogue/SortFiles.h"

#include "StandardErrorToNull.h"
#include "StandardErrorToSlowReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace corvanta
{
namespace
{
    static constexpr int recordCount = 100000;

    // Sample-pack-like records: three libraries, keys from names and analysis, relative
    // keys, 3 to 6 tags drawn from the menus' vocabulary, tempo and key tags.
    std::vector<MIDIFileInfo> generateCatalogue()
    {
        static const char* notes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "Db", "Eb", "Bb" };
        static const char* scaleNames[] = { "Major", "Minor", "Dorian", "Phrygian", "Lydian", "Mixolydian", "Harmonic Minor" };
        static const char* words[] = { "Kick", "Snare", "Hi-Hat", "Piano", "Keys", "Rhodes", "Pad", "Lead", "Arp", "Pluck", "Bass", "Bassline", "Sub", "Strings", "Guitar", "Flute", "Vocal", "FX", "Riser", "Melody", "Chords", "Progression", "Loop", "Intro", "Drop", "Fill", "Sonata", "Prelude", "Trance", "Deep House", "Techno", "Lo-Fi", "Trap", "Hip Hop", "Sitar", "808" };
        static const char* libraryFolders[] = { "/home/u/Packs/Deep House MIDI", "/home/u/Packs/Trap Melodies", "/home/u/Packs/Classical" };

        std::mt19937 random (42);
        const auto pick = [&random] (int n)
        { return (int) (random() % (unsigned) n); };

        // Vocabulary tags are copies of one table's strings, as the file-name reader gives
        // them; keys, relative keys, key tags and tempo tags are separate strings per
        // record, as the cache reader and the analysis give them.
        juce::StringArray vocabulary;
        for (auto* w : words)
            vocabulary.add (w);

        std::vector<MIDIFileInfo> files;
        files.reserve (recordCount);
        for (int i = 0; i < recordCount; ++i)
        {
            MIDIFileInfo f;
            const int library = pick (3);
            const auto note = juce::String (notes[pick (15)]);
            const auto& word = vocabulary[pick (36)];
            const int bpm = 70 + pick (100);
            f.fileName = word + "_" + note + "m_" + juce::String (bpm) + "bpm_" + juce::String (i) + ".mid";
            f.libraryName = juce::String (libraryFolders[library]).fromLastOccurrenceOf ("/", false, false);
            f.fullPath = juce::String (libraryFolders[library]) + "/Sub " + juce::String (pick (20)) + "/" + f.fileName;
            f.analyzed = pick (10) != 0;
            f.duration = f.analyzed ? 1.0 + pick (30) : 0.0;
            f.key = f.analyzed ? note + " " + scaleNames[pick (7)] + (pick (5) == 0 ? " (Maj 6th)" : "") : juce::String ("---");
            f.relativeKey = f.analyzed ? juce::String (notes[pick (12)]) + "/" + notes[pick (12)] + "m" : juce::String ("---");
            f.instrument = f.analyzed ? "Acoustic Grand Piano" : "---";
            f.tags.add (word);
            for (int t = pick (4); t > 0; --t)
                f.tags.addIfNotAlreadyThere (vocabulary[pick (36)]);
            f.tags.add (note + " Minor");
            f.tags.add (juce::String (bpm) + " BPM");
            f.containsChords = pick (2) == 0;
            f.containsSingleNotes = pick (2) == 0;
            f.favorite = pick (20) == 0;
            files.push_back (std::move (f));
        }
        return files;
    }

    const std::vector<MIDIFileInfo>& catalogue()
    {
        static const auto files = generateCatalogue();
        return files;
    }

    std::vector<Library> libraries (bool classicalEnabled)
    {
        return { { "Deep House MIDI", "/home/u/Packs/Deep House MIDI", true, 0, false },
                 { "Trap Melodies", "/home/u/Packs/Trap Melodies", true, 0, false },
                 { "Classical", "/home/u/Packs/Classical", classicalEnabled, 0, false } };
    }

    void runFilterPasses (benchmark::State& state, const FilterSettings& settings, bool everyLibraryEnabled)
    {
        const auto& files = catalogue();
        const auto libs = libraries (everyLibraryEnabled);
        const std::vector<juce::String> recent { files[10].fullPath, files[500].fullPath };
        SelectionState selection;
        selection.pendingSelectedPath = files[99999].fullPath;

        // The catalogue keeps its list from run to run, as here.
        std::vector<MIDIFileInfo> listed;
        auto& lines = DiagnosticWriter::standardError();
        const auto leftOutBefore = lines.getLeftOutLineCount();
        for (auto _ : state)
        {
            auto outcome = filterFiles (files, libs, recent, settings, selection, listed);
            benchmark::DoNotOptimize (outcome);
        }
        state.counters["listed"] = (double) listed.size();
        state.counters["lines left out"] = (double) (lines.getLeftOutLineCount() - leftOutBefore);
    }

    void runFilter (benchmark::State& state, const FilterSettings& settings, bool everyLibraryEnabled)
    {
        StandardErrorToNull quiet;
        runFilterPasses (state, settings, everyLibraryEnabled);
    }

    // Every record listed: the most diagnostic lines a pass can write.
    void BM_FilterEveryFile (benchmark::State& state)
    {
        FilterSettings all;
        all.selectedLibraryIndex = 0;
        runFilter (state, all, true);
    }

    // The same with standard error read at 20 MB/s, as a terminal reads it: the time is the
    // filtering thread's, while the reader lags behind.
    void BM_FilterEveryFileToSlowReader (benchmark::State& state)
    {
        FilterSettings all;
        all.selectedLibraryIndex = 0;
        StandardErrorToSlowReader terminal (20.0e6);
        runFilterPasses (state, all, true);
    }

    void BM_FilterLibrarySearchKeyAndTag (benchmark::State& state)
    {
        FilterSettings s;
        s.selectedLibraryIndex = 3;
        s.searchText = "bass";
        s.keyFilterId = 5;
        s.keyFilterText = "C/Am (120)";
        s.tagFilterId = 9;
        s.tagFilterText = "Bass (4000)";
        runFilter (state, s, false);
    }

    void BM_SortFiles (benchmark::State& state)
    {
        const int sortId = (int) state.range (0);
        for (auto _ : state)
        {
            state.PauseTiming();
            auto files = catalogue();
            state.ResumeTiming();
            sortFiles (files, sortId, true);
            benchmark::DoNotOptimize (files);
            state.PauseTiming();
            files = {};
            state.ResumeTiming();
        }
    }

    // The same number of lines, each written and flushed on its own: what writing them in
    // blocks saves a pass that lists everything.
    void BM_DiagnosticLinesAlone (benchmark::State& state)
    {
        static constexpr char line[] = "[FILTER DEBUG] Included: Bassline_C#m_120bpm_12345.mid chords=1 notes=0\n";
        StandardErrorToNull quiet;
        for (auto _ : state)
        {
            for (int i = 0; i < recordCount; ++i)
            {
                std::fwrite (line, 1, sizeof (line) - 1, stderr);
                std::fflush (stderr);
            }
        }
    }

    // Finding the selected file's row after a run: 0 still in its row (a walk or analysis
    // tick), 1 moved by two rows (a neighbour left), 2 moved across the list (a sort), 3 its
    // record made again at the far end (a refresh: found by the text), 4 no longer listed.
    void BM_RestoreSelectionOfAMovedFile (benchmark::State& state)
    {
        const auto& files = catalogue();
        const auto which = state.range (0);
        SelectionState selection;
        selection.selectedFileIndex = 50000;
        if (which < 3)
            selection.selectedPath = files[which == 0 ? 50000 : which == 1 ? 50002
                                                                           : 99999]
                                         .fullPath;
        else if (which == 3)
            selection.selectedPath = juce::String (files[99999].fullPath.toRawUTF8());
        else
            selection.selectedPath = "/home/u/Packs/Deep House MIDI/Sub 3/gone.mid";

        for (auto _ : state)
        {
            auto outcome = restoreSelection (files, selection);
            benchmark::DoNotOptimize (outcome);
        }
    }

    // The previewed file a run moved the selection off, looked for after every run while it
    // is away: 0 absent by the caller's path index, 1 absent by a look through the list's
    // text, 2 back at the far end, its row from the index.
    void BM_RestoreSelectionWithThePreviewedFileAway (benchmark::State& state)
    {
        const auto& files = catalogue();
        const auto which = state.range (0);
        SelectionState selection;
        selection.selectedFileIndex = 50000;
        selection.selectedPath = files[50000].fullPath;
        selection.playerLoadedPath = which == 2 ? files[99999].fullPath : juce::String ("/home/u/Packs/Deep House MIDI/Sub 3/gone.mid");
        selection.displacedPath = selection.playerLoadedPath;
        const int row = which == 0 ? -1 : which == 1 ? displacedRowUnknown
                                                     : 99999;

        for (auto _ : state)
        {
            auto outcome = restoreSelection (files, selection, row);
            benchmark::DoNotOptimize (outcome);
        }
    }

    void BM_RebuildBothFilterMenus (benchmark::State& state)
    {
        const auto& files = catalogue();
        for (auto _ : state)
        {
            auto keys = buildKeyFilterMenu (files, "C/Am (12)", {});
            auto tags = buildTagFilterMenu (files, "Deep House (4)", {});
            benchmark::DoNotOptimize (keys);
            benchmark::DoNotOptimize (tags);
        }
    }

    // Each menu alone, to tell which of the two a change in the pair comes from.
    void BM_RebuildKeyFilterMenu (benchmark::State& state)
    {
        const auto& files = catalogue();
        for (auto _ : state)
        {
            auto keys = buildKeyFilterMenu (files, "C/Am (12)", {});
            benchmark::DoNotOptimize (keys);
        }
    }

    void BM_RebuildTagFilterMenu (benchmark::State& state)
    {
        const auto& files = catalogue();
        for (auto _ : state)
        {
            auto tags = buildTagFilterMenu (files, "Deep House (4)", {});
            benchmark::DoNotOptimize (tags);
        }
    }
} // namespace

BENCHMARK (BM_FilterEveryFile)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_FilterEveryFileToSlowReader)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_FilterLibrarySearchKeyAndTag)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SortFiles)->Arg (SortIds::scale)->Arg (SortIds::duration)->Arg (SortIds::name)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RestoreSelectionOfAMovedFile)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (BM_RestoreSelectionWithThePreviewedFileAway)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (BM_DiagnosticLinesAlone)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RebuildBothFilterMenus)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RebuildKeyFilterMenu)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RebuildTagFilterMenu)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace corvanta
