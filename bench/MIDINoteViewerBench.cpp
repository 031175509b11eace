#include "editor/MIDINoteViewer.h"

#include <benchmark/benchmark.h>

#include <random>

namespace corvanta
{
namespace
{
    // A long, dense file: notes over five octaves, a new one every 6 ms, 120 ms long. No key is
    // struck again while held, which would make JUCE's pairing insert into the whole sequence.
    juce::MidiMessageSequence denseSequence (int noteCount)
    {
        std::mt19937 random (7);
        juce::MidiMessageSequence sequence;
        for (int i = 0; i < noteCount; ++i)
        {
            const int note = 36 + (i * 7) % 60;
            const double start = i * 0.006;
            sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random() % 127u)), start);
            sequence.addEvent (juce::MidiMessage::noteOff (1, note), start + 0.12);
        }
        sequence.sort();
        sequence.updateMatchedPairs();
        return sequence;
    }

    struct ViewerBench
    {
        explicit ViewerBench (int noteCount)
            : sequence (denseSequence (noteCount))
        {
            viewer.setBounds (0, 0, 991, 232); // the editor's normal layout
            viewer.setSequence (&sequence, sequence.getEndTime());
            viewer.activeNotes = { 60, 64, 67 };
            viewer.playPosition = 0.5;

            // The first paint loads the fonts: keep that out of the timings.
            juce::Image warmUp (juce::Image::ARGB, 991, 232, true);
            juce::Graphics g (warmUp);
            viewer.paintEntireComponent (g, true);

            // A huge file's layer is drawn on another thread: frames are timed once it is shown.
            while (viewer.isNoteLayerPending())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        juce::ScopedJuceInitialiser_GUI gui;
        juce::MidiMessageSequence sequence;
        MIDINoteViewer viewer;
    };
} // namespace

static void BM_PianoRollPaint (benchmark::State& state)
{
    ViewerBench bench ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, 991, 232, true);

    double position = 0.0;

    // A playing frame: the playhead moves and the sounding notes change, as the timer does it.
    for (auto _ : state)
    {
        position = position < 1.0 ? position + 0.001 : 0.0;
        bench.viewer.playPosition = position;
        bench.viewer.activeNotes = { 60 + (int) (position * 10.0), 64, 67 };
        juce::Graphics g (image);
        bench.viewer.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_PianoRollPaint)->Arg (1000)->Arg (20000)->Arg (1000000)->Unit (benchmark::kMillisecond);

// A paint that must redraw the bars: the hovered note changes, so its bars turn white.
static void BM_PianoRollPaintNewHover (benchmark::State& state)
{
    ViewerBench bench ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, 991, 232, true);
    int note = 36;

    for (auto _ : state)
    {
        note = note < 95 ? note + 1 : 36;
        bench.viewer.hoveredNote = note;
        juce::Graphics g (image);
        bench.viewer.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_PianoRollPaintNewHover)->Arg (20000)->Arg (1000000)->Unit (benchmark::kMillisecond);

static void BM_PianoRollHover (benchmark::State& state)
{
    ViewerBench bench ((int) state.range (0));
    const auto& source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    float x = 41.0f;

    for (auto _ : state)
    {
        // A point with no note under it: every note is tested.
        const juce::MouseEvent event (source, { x, 1.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bench.viewer, &bench.viewer, now, { x, 1.0f }, now, 0, false);
        bench.viewer.mouseMove (event);
        x = x < 900.0f ? x + 1.0f : 41.0f;
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_PianoRollHover)->Arg (20000)->Arg (1000000)->Unit (benchmark::kMicrosecond);
} // namespace corvanta
