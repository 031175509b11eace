/*
 * Times key and tag extraction from file names, over a fixed list of 100,000 generated sample-pack
 * names that each benchmark walks through in a cycle. The names are built once, from a fixed seed,
 * by joining random words, keys, tempos and take numbers with one separator. Each benchmark
 * repeats five times and reports only the aggregates.
 */
#include "analysis/FileNameKey.h"
#include "analysis/FileNameTags.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// Names in the shapes sample packs use: words, a key in one of its spellings, a tempo, a take
// number, joined by the usual separators.
const std::vector<juce::String>& samplePackNames()
{
    // Built on the first call only, by an immediately invoked lambda.
    static const std::vector<juce::String> names = []
    {
        const char* words[] = { "Bass", "Deep_House", "Bassline", "Pad", "Lead", "Piano", "Keys", "Chords", "Arp", "Pluck", "Hi-Hat", "Kick", "Snare", "Perc", "Drum_Loop", "Melody", "Strings", "Trap", "Lo-Fi", "Synth Loop", "Open Hat", "Riser FX", "Vocal", "Guitar", "E-Piano", "Techno", "Ambient", "Progression", "Groove", "Fill" };
        const char* keys[] = { "Am", "C#m", "Fmin", "Ebmaj7", "G Minor", "D", "Bbm", "F#_minor", "Cmaj", "E", "Dm7", "Gsus4", "Bdim", "A7", "Abmajor", "", "", "" };
        const char* tempos[] = { "120bpm", "128", "90BPM", "140 bpm", "85", "174bpm", "", "" };
        const char* separators[] = { "_", " ", "-", " - " };

        // The seed is fixed, so every run uses the same names.
        std::mt19937 random (20261215);
        // Chooses a random entry from any of the tables below, using std::size to get the table
        // length.
        auto pick = [&random] (const auto& table)
        { return juce::String (table[random() % std::size (table)]); };

        std::vector<juce::String> all;
        all.reserve (100000);
        while (all.size() < 100000)
        {
            juce::StringArray parts;
            // About one name in three starts with one of 20 pack numbers.
            if (random() % 3 == 0)
                parts.add ("Pack" + juce::String ((int) (random() % 20)));
            parts.add (pick (words));
            if (random() % 2 == 0)
                parts.add (pick (words));
            parts.add (pick (keys));
            parts.add (pick (tempos));
            if (random() % 4 == 0)
                parts.add (juce::String ((int) (random() % 12)).paddedLeft ('0', 2));
            // Empty key and tempo entries are dropped here, so some names have no key or tempo and
            // no doubled separator.
            parts.removeEmptyStrings();
            // About one name in eight ends in ".midi" instead of ".mid".
            all.push_back (parts.joinIntoString (pick (separators)) + (random() % 8 == 0 ? ".midi" : ".mid"));
        }
        return all;
    }();
    return names;
}

template <typename Work>
void runOverNames (benchmark::State& state, Work work)
{
    const auto& names = samplePackNames();
    size_t next = 0;
    for (auto _ : state)
    {
        work (names[next]);
        // Wraps back to the first name after the last, so each iteration processes one name.
        next = (next + 1) % names.size();
    }
    // Counting one item per iteration lets the framework report names per second.
    state.SetItemsProcessed (state.iterations());
}

void keyFromFileName (benchmark::State& state)
{
    runOverNames (state, [] (const juce::String& name)
                  { benchmark::DoNotOptimize (corvanta::extractKeyFromFilename (name)); });
}

void tagsFromFileName (benchmark::State& state)
{
    runOverNames (state, [] (const juce::String& name)
                  { benchmark::DoNotOptimize (corvanta::extractTagsFromFilename (name)); });
}

// Target: at most 20 microseconds per name for both together (median).
void keyAndTagsFromFileName (benchmark::State& state)
{
    runOverNames (state, [] (const juce::String& name)
                  {
        benchmark::DoNotOptimize (corvanta::extractKeyFromFilename (name));
        benchmark::DoNotOptimize (corvanta::extractTagsFromFilename (name)); });
}
} // namespace

// Five repetitions, reported as mean, median and spread only.
BENCHMARK (keyFromFileName)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (tagsFromFileName)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (keyAndTagsFromFileName)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
