#include "editor/MIDINoteViewer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <random>
#include <thread>

namespace corvanta
{
namespace
{
    struct Bar
    {
        int noteNumber;
        double start, end; // end below 0: no note-off
        int velocity = 100;
        int channel = 1;
    };

    juce::MidiMessageSequence makeSequence (const std::vector<Bar>& bars)
    {
        juce::MidiMessageSequence sequence;
        for (const auto& b : bars)
        {
            sequence.addEvent (juce::MidiMessage::noteOn (b.channel, b.noteNumber, (juce::uint8) b.velocity), b.start);
            if (b.end >= 0.0)
                sequence.addEvent (juce::MidiMessage::noteOff (b.channel, b.noteNumber), b.end);
        }
        sequence.sort();
        sequence.updateMatchedPairs();
        return sequence;
    }

    // Overlaps on one key, a note-off on another channel, a note without note-off, and a note
    // held from the start across the whole file, so a zoomed window starts inside it.
    std::vector<Bar> mixedBars()
    {
        return { { 60, 0.0, 9.5, 90 }, { 62, 0.2, 0.4, 1 }, { 62, 0.3, 0.9, 127 }, { 64, 1.0, 1.5, 60, 2 }, { 64, 1.2, 2.0, 40 }, { 67, 2.0, -1.0, 80 }, { 48, 3.0, 3.01, 100 }, { 72, 4.0, 8.0, 20 }, { 71, 6.0, 6.5, 110 }, { 60, 9.6, 9.9, 70 } };
    }

    std::vector<Bar> denseBars()
    {
        std::mt19937 random (11);
        std::vector<Bar> bars;
        for (int i = 0; i < 3000; ++i)
        {
            const double start = i * 0.003;
            const double length = (random() % 50u == 0u) ? 4.0 : 0.01 + (random() % 20u) * 0.01;
            bars.push_back ({ (int) (random() % 128u), start, start + length, 1 + (int) (random() % 127u) });
        }
        return bars;
    }

    struct ViewState
    {
        const char* name;
        int width = 440, height = 300;
        float zoom = 1.0f, scrollOffset = 0.0f, velocityScale = 1.0f;
        int hoveredNote = -1;
        std::vector<int> activeNotes = {};
        double playPosition = 0.0;
        bool isExpanded = false;
    };

    void apply (MIDINoteViewer& viewer, const ViewState& state)
    {
        viewer.setBounds (0, 0, state.width, state.height);
        viewer.zoom = state.zoom;
        viewer.scrollOffset = state.scrollOffset;
        viewer.velocityScale = state.velocityScale;
        viewer.hoveredNote = state.hoveredNote;
        viewer.lastMousePosition = { state.width / 2, state.height / 2 };
        viewer.activeNotes = state.activeNotes;
        viewer.playPosition = state.playPosition;
        viewer.isExpanded = state.isExpanded;
    }

    juce::Image render (MIDINoteViewer& viewer, juce::Image::PixelFormat format)
    {
        juce::Image image (format, viewer.getWidth(), viewer.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        viewer.paintEntireComponent (g, true);
        return image;
    }

    void expectSamePixels (const juce::Image& actual, const juce::Image& expected)
    {
        ASSERT_EQ (actual.getBounds(), expected.getBounds());
        int differing = 0;
        juce::String first;
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                if (actual.getPixelAt (x, y) != expected.getPixelAt (x, y) && differing++ == 0)
                    first << "(" << x << ", " << y << "): " << actual.getPixelAt (x, y).toString() << " instead of " << expected.getPixelAt (x, y).toString();
        EXPECT_EQ (differing, 0) << first;
    }

    // Runs the message loop until the layer drawn on the other thread has been handed over.
    bool deliver (MIDINoteViewer& viewer)
    {
        for (int i = 0; i < 4000 && viewer.isNoteLayerPending(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return ! viewer.isNoteLayerPending();
    }

    // A layer with more bars than anything else here, so a render is still going when the
    // next step comes.
    std::vector<Bar> manyBars()
    {
        std::vector<Bar> bars;
        for (int i = 0; i < 60000; ++i)
            bars.push_back ({ 40 + i % 40, i * 0.0002, i * 0.0002 + 0.006, 1 + i % 127 }); // a key is free again before it is struck again
        return bars;
    }
} // namespace

// Each state follows the last on the same viewers, so a layer kept from the previous state
// must be remade exactly when what it shows changed.
TEST (MIDINoteViewerLayer, CachedAndCulledPaintsMatchDrawingEveryNote)
{
    const ViewState states[] = {
        { "whole file" },
        { "playing a chord", 440, 300, 1.0f, 0.0f, 1.0f, -1, { 60, 64, 67 }, 0.5 },
        { "playhead moved, other keys sounding", 440, 300, 1.0f, 0.0f, 1.0f, -1, { 62, 71 }, 0.75 },
        { "zoomed into the held note", 440, 300, 8.0f, 5.0f, 1.0f, -1, { 60 }, 0.6 },
        { "zoomed further, window starting inside bars", 440, 300, 32.0f, 6.2f, 1.0f },
        { "window left of every start", 440, 300, 32.0f, 9.65f },
        { "velocity doubled", 440, 300, 2.0f, 1.0f, 2.0f },
        { "velocity off, hovering", 440, 300, 2.0f, 1.0f, 0.0f, 60 },
        { "hovering another key", 440, 300, 2.0f, 1.0f, 0.0f, 64 },
        { "hovering at full velocity", 440, 300, 2.0f, 1.0f, 1.0f, 60 },
        { "hover moved to the next key", 440, 300, 2.0f, 1.0f, 1.0f, 61 },
        { "hover gone", 440, 300, 2.0f, 1.0f, 1.0f, -1 },
        { "rows under two pixels", 300, 90, 3.0f, 2.5f, 1.0f, 62, { 60 }, 0.3 },
        { "narrower than the gutter", 30, 60 },
        { "expanded", 900, 500, 1.0f, 0.0f, 1.0f, -1, {}, 1.0, true },
        { "whole file again" },
    };

    struct Fixture
    {
        const char* name;
        std::vector<Bar> bars;
        double length;
    };

    const Fixture fixtures[] = { { "mixed", mixedBars(), 10.0 }, { "dense", denseBars(), 10.0 } };

    for (const auto& fixture : fixtures)
    {
        SCOPED_TRACE (fixture.name);
        const auto sequence = makeSequence (fixture.bars);
        MIDINoteViewer cached, culled, everyNote;
        culled.noteDrawing = MIDINoteViewer::NoteDrawing::visibleOnly;
        everyNote.noteDrawing = MIDINoteViewer::NoteDrawing::everyNote;

        for (auto* viewer : { &cached, &culled, &everyNote })
            viewer->setSequence (&sequence, fixture.length);

        for (const auto& state : states)
        {
            SCOPED_TRACE (state.name);
            for (auto* viewer : { &cached, &culled, &everyNote })
                apply (*viewer, state);

            for (auto format : { juce::Image::ARGB, juce::Image::RGB })
            {
                SCOPED_TRACE (format == juce::Image::RGB ? "RGB target" : "ARGB target");
                const auto expected = render (everyNote, format);
                expectSamePixels (render (cached, format), expected);
                expectSamePixels (render (culled, format), expected);
            }
        }
    }
}

TEST (MIDINoteViewerLayer, SequenceRefilledInPlaceAndEmptyStateAreRedrawn)
{
    auto sequence = makeSequence (mixedBars());
    MIDINoteViewer cached, everyNote;
    everyNote.noteDrawing = MIDINoteViewer::NoteDrawing::everyNote;

    for (auto* viewer : { &cached, &everyNote })
    {
        viewer->setSequence (&sequence, 10.0);
        apply (*viewer, { "whole file" });
    }
    expectSamePixels (render (cached, juce::Image::ARGB), render (everyNote, juce::Image::ARGB));

    sequence = makeSequence ({ { 61, 0.5, 3.0 }, { 65, 2.0, 7.0, 30 } });
    expectSamePixels (render (cached, juce::Image::ARGB), render (everyNote, juce::Image::ARGB));

    for (auto* viewer : { &cached, &everyNote })
        viewer->setSequence (nullptr, 1.0);
    expectSamePixels (render (cached, juce::Image::ARGB), render (everyNote, juce::Image::ARGB));
}

TEST (MIDINoteViewerLayer, HoverFindsANoteStartingLeftOfTheWindow)
{
    // The held note 60 starts at 0 and many short ones follow; the window starts at 6 s.
    auto bars = mixedBars();
    for (int i = 0; i < 200; ++i)
        bars.push_back ({ 59, 0.03 * i, 0.03 * i + 0.02 });
    const auto sequence = makeSequence (bars);

    MIDINoteViewer viewer;
    viewer.setBounds (0, 0, 440, 300);
    viewer.setSequence (&sequence, 10.0);
    viewer.zoom = 8.0f;
    viewer.scrollOffset = 6.0f;

    // Keys 47..73: 27 rows; note 60 is row 13 from the bottom.
    const float rowHeight = 300.0f / 27.0f;
    const float rowMiddle = 300.0f - 13.5f * rowHeight;
    const auto now = juce::Time::getCurrentTime();
    auto moveTo = [&] (float x, float y)
    {
        viewer.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &viewer, &viewer, now, { x, y }, now, 0, false));
        return viewer.hoveredNote;
    };

    EXPECT_EQ (moveTo (41.0f, rowMiddle), 60);
    EXPECT_EQ (moveTo (439.0f, rowMiddle), 60);
    EXPECT_EQ (moveTo (41.0f, rowMiddle + rowHeight), -1); // note 59's bars all ended before 6 s
    viewer.scrollOffset = 0.0f;
    EXPECT_EQ (moveTo (41.0f, rowMiddle + rowHeight), 59);
    // 320 pixels a second: the held note ends at 9.5 s, the next on its key starts at 9.6 s.
    viewer.scrollOffset = 9.0f;
    EXPECT_EQ (moveTo (40.0f + 0.4f * 320.0f, rowMiddle), 60);
    EXPECT_EQ (moveTo (40.0f + 0.55f * 320.0f, rowMiddle), -1);
}
} // namespace corvanta

namespace corvanta
{
// Every layer of the viewer on the right is drawn on the other thread; once delivered it must
// be the picture the left one draws in place, for each state in turn.
TEST (MIDINoteViewerLayer, LayerDrawnElsewhereMatchesTheOneDrawnInPlace)
{
    const ViewState states[] = {
        { "whole file", 440, 300, 1.0f, 0.0f, 1.0f, -1, { 60, 64, 67 }, 0.5 },
        { "zoomed, window starting inside bars", 440, 300, 32.0f, 6.2f, 1.0f },
        { "velocity doubled", 440, 300, 2.0f, 1.0f, 2.0f },
        { "hovering", 440, 300, 2.0f, 1.0f, 1.0f, 60 },
        { "hover moved", 440, 300, 2.0f, 1.0f, 1.0f, 64 },
        { "rows under two pixels, hovering", 300, 90, 3.0f, 2.5f, 1.0f, 62 },
        { "rows under two pixels, hover moved", 300, 90, 3.0f, 2.5f, 1.0f, 63 },
        { "resized", 900, 500 },
    };

    for (const auto& bars : { mixedBars(), denseBars() })
    {
        const auto sequence = makeSequence (bars);
        MIDINoteViewer inPlace, elsewhere;
        elsewhere.backgroundLayerBars = 0;

        for (auto* viewer : { &inPlace, &elsewhere })
            viewer->setSequence (&sequence, 10.0);

        for (const auto& state : states)
        {
            SCOPED_TRACE (state.name);
            for (auto* viewer : { &inPlace, &elsewhere })
                apply (*viewer, state);

            const auto expected = render (inPlace, juce::Image::ARGB);
            EXPECT_FALSE (inPlace.isNoteLayerPending());
            render (elsewhere, juce::Image::ARGB);
            ASSERT_TRUE (deliver (elsewhere));
            expectSamePixels (render (elsewhere, juce::Image::ARGB), expected);
        }
    }
}

// Each step changes the state before the render of the last one is delivered; whatever was
// superseded, what is shown in the end is the newest state.
TEST (MIDINoteViewerLayer, ChangeDuringARenderShowsTheNewestState)
{
    const auto sequence = makeSequence (manyBars());
    const ViewState whole { "whole" }, zoomed { "zoomed", 440, 300, 4.0f, 3.0f }, hovered { "zoomed, hovering", 440, 300, 4.0f, 3.0f, 1.0f, 50 };

    struct Step
    {
        const char* name;
        std::vector<const ViewState*> states; // each painted once, the last one checked
        bool waitForTheWorker; // the earlier render finishes and posts before the next starts
    };

    const Step steps[] = {
        { "zoomed mid-render", { &whole, &zoomed }, false },
        { "zoomed after the render finished", { &whole, &zoomed }, true },
        { "hover changed mid-render", { &zoomed, &hovered }, false },
        { "back to a state already drawn", { &whole, &zoomed, &whole }, false },
        { "resized mid-render", { &whole, &zoomed, &hovered, &whole }, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        MIDINoteViewer inPlace, elsewhere;
        inPlace.backgroundLayerBars = std::numeric_limits<size_t>::max();
        elsewhere.backgroundLayerBars = 0;

        for (auto* viewer : { &inPlace, &elsewhere })
            viewer->setSequence (&sequence, 12.0);

        // A finished layer of the first state to start from.
        apply (elsewhere, *step.states.front());
        render (elsewhere, juce::Image::ARGB);
        ASSERT_TRUE (deliver (elsewhere));

        for (const auto* state : step.states)
        {
            apply (elsewhere, *state);
            render (elsewhere, juce::Image::ARGB);
            if (step.waitForTheWorker)
                std::this_thread::sleep_for (std::chrono::milliseconds (300));
        }

        ASSERT_TRUE (deliver (elsewhere));
        apply (inPlace, *step.states.back());
        expectSamePixels (render (elsewhere, juce::Image::ARGB), render (inPlace, juce::Image::ARGB));
    }
}

// The bars a render reads go with the viewer or a new sequence; neither may be read after.
TEST (MIDINoteViewerLayer, ViewerAndSequenceGoneMidRender)
{
    const ViewState whole { "whole" };

    {
        auto sequence = std::make_unique<juce::MidiMessageSequence> (makeSequence (manyBars()));
        auto viewer = std::make_unique<MIDINoteViewer>();
        viewer->backgroundLayerBars = 0;
        viewer->setSequence (sequence.get(), 12.0);
        apply (*viewer, whole);
        render (*viewer, juce::Image::ARGB);
        EXPECT_TRUE (viewer->isNoteLayerPending());
        viewer.reset();
        sequence.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    auto first = std::make_unique<juce::MidiMessageSequence> (makeSequence (manyBars()));
    auto second = makeSequence (mixedBars());
    MIDINoteViewer viewer, inPlace;
    viewer.backgroundLayerBars = 0;
    viewer.setSequence (first.get(), 12.0);
    apply (viewer, whole);
    render (viewer, juce::Image::ARGB);

    viewer.setSequence (&second, 10.0);
    first.reset();
    inPlace.setSequence (&second, 10.0);
    apply (inPlace, whole);
    apply (viewer, whole);
    render (viewer, juce::Image::ARGB);
    ASSERT_TRUE (deliver (viewer));
    expectSamePixels (render (viewer, juce::Image::ARGB), render (inPlace, juce::Image::ARGB));

    // Refilled in place while its layer is drawn: the bars are rebuilt only once it stopped.
    render (viewer, juce::Image::ARGB);
    viewer.zoom = 2.0f;
    render (viewer, juce::Image::ARGB);
    second = makeSequence ({ { 61, 0.5, 3.0 }, { 65, 2.0, 7.0, 30 } });
    inPlace.zoom = 2.0f;
    render (viewer, juce::Image::ARGB);
    ASSERT_TRUE (deliver (viewer));
    expectSamePixels (render (viewer, juce::Image::ARGB), render (inPlace, juce::Image::ARGB));
}
} // namespace corvanta

namespace corvanta
{
namespace
{
    // The roll's pixels inside its outline, clear of the gutter and the expand button, that
    // show a bar rather than the background or a lane.
    std::vector<bool> barPixels (const juce::Image& image)
    {
        std::vector<bool> bars;
        for (int y = 1; y < image.getHeight() - 1; ++y)
            for (int x = PianoRollLayerView::gutterWidth + 1; x < image.getWidth() - 1; ++x)
            {
                const auto argb = image.getPixelAt (x, y).getARGB();
                const bool expandButton = x >= image.getWidth() - 36 && y >= image.getHeight() - 36;
                bars.push_back (! expandButton && argb != 0xff1e1e1e && argb != 0xff161616);
            }
        return bars;
    }

    // The share of the pixels that are bars in `of` that are bars in `in` too.
    double sharedBarPixels (const std::vector<bool>& of, const std::vector<bool>& in)
    {
        size_t total = 0, shared = 0;
        for (size_t i = 0; i < of.size() && i < in.size(); ++i)
        {
            total += of[i] ? 1 : 0;
            shared += of[i] && in[i] ? 1 : 0;
        }
        return total > 0 ? (double) shared / (double) total : 0.0;
    }
} // namespace

TEST (MIDINoteViewerLayer, KeyIndexListsEachKeysBarsOfARangeInSequenceOrder)
{
    const auto dense = makeSequence (denseBars());
    const auto mixed = makeSequence (mixedBars());
    PianoRollNotes notes;

    // Refilled with another sequence, the index is rebuilt, not added to.
    for (const auto* sequence : { &dense, &mixed })
    {
        notes.update (sequence);
        const auto& bars = notes.bars();
        const auto& byKey = notes.keyBarIndices();
        const auto n = bars.size();
        const std::pair<size_t, size_t> ranges[] = { { 0, n }, { 0, 0 }, { 0, 1 }, { n / 3, n / 3 + 1 }, { n / 4, n / 2 }, { n - 1, n }, { n, n } };

        for (const auto& range : ranges)
            for (int key = -1; key <= PianoRollNotes::keyCount; ++key)
            {
                std::vector<size_t> expected;
                for (auto i = range.first; i < range.second; ++i)
                    if (bars[i].noteNumber == key)
                        expected.push_back (i);

                const auto found = notes.keyRange (key, range);
                ASSERT_LE (found.first, found.second);
                ASSERT_LE (found.second, byKey.size());
                const std::vector<size_t> actual (byKey.begin() + (std::ptrdiff_t) found.first, byKey.begin() + (std::ptrdiff_t) found.second);
                EXPECT_EQ (actual, expected) << "key " << key << ", bars " << range.first << " to " << range.second;
            }
    }
}

// A hover change redraws only the rows it recolours: in place while few bars share them,
// else on the drawing thread from a copy of the layer. Either way, at any row height, the
// picture is the full render of the new view.
TEST (MIDINoteViewerLayer, HoverChangeRedrawsItsRowsLikeAFullRender)
{
    struct Case
    {
        const char* name;
        int height; // 128 keys
        size_t backgroundLayerBars; // the whole layer's 3,000 bars always go to the drawing thread
        bool inPlace;
    };

    const Case cases[] = {
        { "rows of 2.3 pixels, in place", 300, 2000, true },
        { "rows of 1.6 pixels, in place", 200, 2000, true },
        { "rows of half a pixel, in place", 64, 2000, true },
        { "rows of 2.3 pixels, on the drawing thread", 300, 1, false },
        { "rows of 1.6 pixels, on the drawing thread", 200, 1, false },
    };
    const int hovers[] = { 60, 61, 0, 127, 64, -1, 65, 1 };
    const auto sequence = makeSequence (denseBars());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MIDINoteViewer viewer, reference;
        viewer.backgroundLayerBars = c.backgroundLayerBars;
        reference.noteDrawing = MIDINoteViewer::NoteDrawing::everyNote;

        for (auto* v : { &viewer, &reference })
        {
            v->setSequence (&sequence, 10.0);
            apply (*v, { "whole file", 440, c.height });
        }

        render (viewer, juce::Image::ARGB);
        ASSERT_TRUE (viewer.isNoteLayerPending());
        ASSERT_TRUE (deliver (viewer));

        for (const int hover : hovers)
        {
            SCOPED_TRACE (hover);
            viewer.hoveredNote = reference.hoveredNote = hover;
            auto shown = render (viewer, juce::Image::ARGB);
            EXPECT_EQ (viewer.isNoteLayerPending(), ! c.inPlace);

            if (! c.inPlace)
            {
                ASSERT_TRUE (deliver (viewer));
                shown = render (viewer, juce::Image::ARGB);
            }

            expectSamePixels (shown, render (reference, juce::Image::ARGB));
        }
    }
}

// While the next layer is drawn elsewhere the roll shows the last one, fitted to the new view,
// never its lanes alone; once delivered it shows the new one exactly.
TEST (MIDINoteViewerLayer, LastLayerStandsInWhileTheNextIsDrawn)
{
    struct Case
    {
        const char* name;
        ViewState from, to;
        double shared; // of the new view's bar pixels, at least this share shown meanwhile
    };

    const Case cases[] = {
        { "velocity changed", { "whole file" }, { "twice as loud", 440, 300, 1.0f, 0.0f, 2.0f }, 0.99 },
        { "zoomed in", { "whole file" }, { "zoomed", 440, 300, 2.0f, 3.0f }, 0.95 },
        { "zoomed out", { "zoomed", 440, 300, 4.0f, 5.0f }, { "less zoomed", 440, 300, 2.0f, 4.0f }, 0.7 }, // the old window covers half the new one
        { "scrolled", { "zoomed", 440, 300, 2.0f, 3.0f }, { "scrolled", 440, 300, 2.0f, 3.5f }, 0.9 },
        { "resized", { "whole file" }, { "expanded", 900, 500 }, 0.8 },
    };

    const auto sequence = makeSequence (mixedBars());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MIDINoteViewer viewer, reference;
        viewer.backgroundLayerBars = 0;

        for (auto* v : { &viewer, &reference })
            v->setSequence (&sequence, 10.0);

        apply (viewer, c.from);
        render (viewer, juce::Image::ARGB);
        ASSERT_TRUE (deliver (viewer));

        apply (viewer, c.to);
        apply (reference, c.to);
        const auto expected = render (reference, juce::Image::ARGB);

        // The message loop does not run here, so the new layer cannot have been delivered.
        for (int paint = 0; paint < 2; ++paint)
        {
            const auto meanwhile = render (viewer, juce::Image::ARGB);
            ASSERT_TRUE (viewer.isNoteLayerPending());
            const auto shown = barPixels (meanwhile), wanted = barPixels (expected);
            EXPECT_GE (sharedBarPixels (wanted, shown), c.shared) << "of the new view's bars";
            EXPECT_GE (sharedBarPixels (shown, wanted), 0.6) << "of the bars shown meanwhile";
        }

        ASSERT_TRUE (deliver (viewer));
        expectSamePixels (render (viewer, juce::Image::ARGB), expected);
    }
}

// Superseding a render stops it within a few thousand bars: a cancel that never reached the
// drawing thread held the message thread until the whole layer was drawn.
TEST (MIDINoteViewerLayer, PaintSupersedingARunningRenderReturnsQuickly)
{
    // Bars struck one after another on 40 keys and ended by one note-off a key at the end, so
    // each reaches to the right edge: seconds of drawing for the whole layer.
    constexpr int barCount = 400000;
    juce::MidiMessageSequence sequence;
    for (int i = 0; i < barCount; ++i)
        sequence.addEvent (juce::MidiMessage::noteOn (1, 40 + i % 40, (juce::uint8) 100), i * (1.0 / barCount));
    for (int key = 40; key < 80; ++key)
        sequence.addEvent (juce::MidiMessage::noteOff (1, key), 1.0);

    MIDINoteViewer viewer;
    viewer.backgroundLayerBars = 0;
    viewer.setSequence (&sequence, 1.0);
    apply (viewer, { "whole file", 800, 800 });
    render (viewer, juce::Image::ARGB);
    ASSERT_TRUE (viewer.isNoteLayerPending());
    std::this_thread::sleep_for (std::chrono::milliseconds (50)); // well into the drawing

    auto timed = [] (auto&& step)
    {
        const auto started = std::chrono::steady_clock::now();
        step();
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    };

    viewer.zoom = 1.5f;
    EXPECT_LT (timed ([&]
                      { render (viewer, juce::Image::ARGB); }),
               1.0)
        << "seconds for the paint that supersedes it";
    EXPECT_TRUE (viewer.isNoteLayerPending());
    EXPECT_LT (timed ([&]
                      { viewer.setSequence (nullptr, 1.0); }),
               1.0)
        << "seconds for the new sequence that stops it";
}
} // namespace corvanta

namespace corvanta
{
// The editor builds a huge file's bars on a worker from the sequence it has just read, then
// moves that sequence into its own member and hands both over: the roll must show what it
// shows when it builds the bars itself, and must rebuild bars that belong to another sequence.
TEST (MIDINoteViewerLayerThreaded, BarsBuiltOnAWorkerShowWhatBarsBuiltHereShow)
{
    struct Case
    {
        const char* name;
        std::vector<Bar> bars;
        bool barsOfAnotherSequence;
    };

    const Case cases[] = {
        { "mixed", mixedBars(), false },
        { "dense", denseBars(), false },
        { "bars of another sequence", mixedBars(), true },
        { "no notes", {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reference = makeSequence (c.bars);
        auto read = std::make_unique<juce::MidiMessageSequence> (reference);
        const auto other = makeSequence (denseBars());
        PianoRollNotes built;

        std::thread worker ([&]
                            { built.update (c.barsOfAnotherSequence ? &other : read.get()); });
        worker.join();

        juce::MidiMessageSequence shown;
        shown = std::move (*read);
        read.reset();
        built.rebind (&shown);
        EXPECT_EQ (built.isFrom (&shown), ! c.barsOfAnotherSequence);

        MIDINoteViewer adopting, building;
        adopting.setSequence (&shown, 10.0, std::move (built));
        building.setSequence (&reference, 10.0);
        EXPECT_EQ (adopting.minNote, building.minNote);
        EXPECT_EQ (adopting.maxNote, building.maxNote);

        for (const auto& state : { ViewState { "whole file" }, ViewState { "hovering", 440, 300, 2.0f, 1.0f, 1.0f, 60 } })
        {
            SCOPED_TRACE (state.name);
            apply (adopting, state);
            apply (building, state);
            expectSamePixels (render (adopting, juce::Image::ARGB), render (building, juce::Image::ARGB));
        }
    }
}
} // namespace corvanta
