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
        explicit ViewerBench (int noteCount, int height = 232)
            : sequence (denseSequence (noteCount))
        {
            viewer.setBounds (0, 0, 991, height); // 232: the editor's normal layout
            viewer.setSequence (&sequence, sequence.getEndTime());
            viewer.activeNotes = { 60, 64, 67 };
            viewer.playPosition = 0.5;

            // The first paint loads the fonts: keep that out of the timings.
            juce::Image warmUp (juce::Image::ARGB, 991, height, true);
            juce::Graphics g (warmUp);
            viewer.paintEntireComponent (g, true);

            deliver();
        }

        // A huge file's layer is drawn on another thread: frames are timed once it is shown.
        void deliver()
        {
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

// A paint that must redraw the bars: the hovered note changes, so its bars turn white. The
// second argument is the roll's height: 232 gives rows of 3.7 pixels, 100 rows of 1.6. Each
// change starts from a layer on screen; what the drawing thread does meanwhile is not timed.
static void BM_PianoRollPaintNewHover (benchmark::State& state)
{
    const int height = (int) state.range (1);
    ViewerBench bench ((int) state.range (0), height);
    juce::Image image (juce::Image::ARGB, 991, height, true);
    int note = 36;

    for (auto _ : state)
    {
        note = note < 95 ? note + 1 : 36;
        bench.viewer.hoveredNote = note;
        juce::Graphics g (image);
        bench.viewer.paintEntireComponent (g, true);
        benchmark::ClobberMemory();

        state.PauseTiming();
        bench.deliver();
        state.ResumeTiming();
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_PianoRollPaintNewHover)->Args ({ 20000, 232 })->Args ({ 1000000, 232 })->Args ({ 1000000, 100 })->Unit (benchmark::kMillisecond);

// A wheel step on a huge file: the message thread's part, the render it starts runs elsewhere
// and is superseded by the next step.
static void BM_PianoRollPaintZoomStep (benchmark::State& state)
{
    ViewerBench bench ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, 991, 232, true);
    const auto& source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    float direction = 1.0f;

    for (auto _ : state)
    {
        if (bench.viewer.zoom >= MIDINoteViewer::maxZoom || bench.viewer.zoom <= MIDINoteViewer::minZoom)
            direction = -direction;

        const juce::MouseEvent event (source, { 500.0f, 100.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bench.viewer, &bench.viewer, now, { 500.0f, 100.0f }, now, 0, false);
        bench.viewer.mouseWheelMove (event, { 0.0f, direction, false, false, false });
        juce::Graphics g (image);
        bench.viewer.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_PianoRollPaintZoomStep)->Arg (1000000)->Unit (benchmark::kMillisecond);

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
