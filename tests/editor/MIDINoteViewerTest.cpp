/*
 * Tests of MIDINoteViewer use it the way a host would. A sequence built by makeSequence goes to
 * setSequence, render paints the viewer into an off-screen image, and single pixels are compared
 * with expected ARGB values, while mouseAt builds synthetic events for the click, wheel, pinch and
 * hover handlers. Every geometry expectation follows from a 440 by 300 viewer whose first 40
 * pixels are a key gutter and whose other 400 pixels span the sequence length divided by zoom,
 * starting at scrollOffset seconds. Many tests set public state such as zoom, activeNotes or
 * hoveredNote directly before rendering or clicking.
 */
#include "editor/MIDINoteViewer.h"

#include <gtest/gtest.h>

#include <optional>

namespace corvanta
{
namespace
{
    // 440 wide leaves a 400-pixel roll after the 40-pixel gutter.
    constexpr int viewerWidth = 440;
    // The height is shared equally among the rows of the displayed key range: three keys give rows
    // of 100 pixels, four give rows of 75.
    constexpr int viewerHeight = 300;

    // One note for makeSequence, with times in seconds; a negative end leaves the note with no
    // note-off, which the viewer then draws 0.1 s long.
    struct TimedNote
    {
        int noteNumber;
        double start, end;
        // The defaults let most cases give only the pitch and the two times.
        int velocity = 100;
        int channel = 1;
    };

    juce::MidiMessageSequence makeSequence (const std::vector<TimedNote>& notes)
    {
        juce::MidiMessageSequence sequence;
        for (const auto& n : notes)
        {
            sequence.addEvent (juce::MidiMessage::noteOn (n.channel, n.noteNumber, (juce::uint8) n.velocity), n.start);
            // Only a non-negative end adds a note-off, so an end of -1.0 gives an unended note.
            if (n.end >= 0.0)
                sequence.addEvent (juce::MidiMessage::noteOff (n.channel, n.noteNumber), n.end);
        }
        // Events are appended note by note rather than in time order, so they are sorted before
        // updateMatchedPairs links each note-on to its note-off.
        sequence.sort();
        sequence.updateMatchedPairs();
        return sequence;
    }

    juce::Image render (MIDINoteViewer& viewer)
    {
        // The image is cleared to transparent and sized from the viewer's bounds, so a viewer must
        // be given bounds before rendering; the fixture does this.
        juce::Image image (juce::Image::ARGB, viewer.getWidth(), viewer.getHeight(), true);
        juce::Graphics g (image);
        viewer.paintEntireComponent (g, true);
        return image;
    }

    juce::uint32 pixel (const juce::Image& image, int x, int y)
    {
        // Expected values are written as 0xAARRGGBB, the layout getARGB returns.
        return image.getPixelAt (x, y).getARGB();
    }

    // The event is at (x, y), has the viewer as both event and originating component, counts one
    // click and holds the left button unless other modifiers are given; the same time serves as
    // event time and mouse-down time.
    juce::MouseEvent mouseAt (MIDINoteViewer& viewer, float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &viewer, &viewer, now, { x, y }, now, 1, false);
    }

    struct ViewerFixture : public ::testing::Test
    {
        // Bounds are set first, so painting and hit-testing in every fixture test use the 440 by
        // 300 layout.
        ViewerFixture() { viewer.setBounds (0, 0, viewerWidth, viewerHeight); }

        // Note 60 alone gives keys 59..61: three rows of 100 pixels, note 60 in the middle.
        void showMiddleC (std::vector<TimedNote> notes, double length = 2.0)
        {
            // The sequence is stored in the fixture before its address is passed, so the pointer
            // refers to an object that lives as long as the viewer.
            sequence = makeSequence (notes);
            viewer.setSequence (&sequence, length);
        }

        juce::MidiMessageSequence sequence;
        MIDINoteViewer viewer;
    };
} // namespace

// Each case gets a fresh viewer. The range runs from the lowest note minus one to the highest plus
// one, clamped to 0..127: {48, 60, 72} gives 47..73 and {1, 126} gives 0..127.
TEST (MIDINoteViewerRange, KeyRangeWidensByOneWithinMidiLimits)
{
    struct Case
    {
        std::vector<int> notes;
        int expectedMin, expectedMax;
    };

    const Case cases[] = {
        { { 48, 60, 72 }, 47, 73 },
        { { 0, 127 }, 0, 127 },
        { { 1, 126 }, 0, 127 },
        { { 64 }, 63, 65 },
    };

    for (const auto& c : cases)
    {
        std::vector<TimedNote> notes;
        for (int n : c.notes)
            notes.push_back ({ n, 0.0, 0.5 });

        auto sequence = makeSequence (notes);
        MIDINoteViewer viewer;
        viewer.setSequence (&sequence, 1.0);
        EXPECT_EQ (viewer.minNote, c.expectedMin) << "first note " << c.notes.front();
        EXPECT_EQ (viewer.maxNote, c.expectedMax) << "first note " << c.notes.front();
    }
}

// A sequence that has events but no note-on of non-zero velocity shows 60..72, while an empty
// sequence or a null pointer shows 0..127. One viewer is reused, so each call must replace the
// previous range.
TEST (MIDINoteViewerRange, SequencesWithoutNotesTakeFixedRanges)
{
    MIDINoteViewer viewer;

    juce::MidiMessageSequence noNoteOns;
    noNoteOns.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    noNoteOns.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 0), 0.5); // velocity 0 is a note-off
    viewer.setSequence (&noNoteOns, 1.0);
    EXPECT_EQ (viewer.minNote, 60);
    EXPECT_EQ (viewer.maxNote, 72);

    juce::MidiMessageSequence empty;
    viewer.setSequence (&empty, 1.0);
    EXPECT_EQ (viewer.minNote, 0);
    EXPECT_EQ (viewer.maxNote, 127);

    viewer.setSequence (nullptr, 1.0);
    EXPECT_EQ (viewer.minNote, 0);
    EXPECT_EQ (viewer.maxNote, 127);
}

// Zero, negative, NaN and infinite lengths all fall back to 1.0. Every setSequence call resets
// zoom to 1 and scroll to 0, even with a null sequence.
TEST (MIDINoteViewerRange, NewSequenceResetsZoomAndRejectsUnusableLengths)
{
    MIDINoteViewer viewer;
    for (double length : { 0.0, -3.0, std::nan (""), std::numeric_limits<double>::infinity() })
    {
        viewer.zoom = 4.0f;
        viewer.scrollOffset = 2.5f;
        viewer.setSequence (nullptr, length);
        EXPECT_EQ (viewer.sequenceLength, 1.0) << length;
        EXPECT_EQ (viewer.zoom, 1.0f);
        EXPECT_EQ (viewer.scrollOffset, 0.0f);
    }

    viewer.setSequence (nullptr, 12.5);
    EXPECT_EQ (viewer.sequenceLength, 12.5);
}

// Middle C (60) is in octave 4, so note 0 is C-1 and 127 is G9; sharps are spelled with #.
TEST (MIDINoteViewerNames, NoteNamesCarryTheOctave)
{
    const std::pair<int, const char*> cases[] = {
        { 60, "C4" }, { 0, "C-1" }, { 11, "B-1" }, { 12, "C0" }, { 61, "C#4" }, { 69, "A4" }, { 127, "G9" }
    };
    for (const auto& [note, name] : cases)
        EXPECT_EQ (MIDINoteViewer::getNoteNameFromMidi (note), juce::String (name)) << note;
}

// Names depend on the pitch classes, not on note order or octave doubling. A single note or a bare
// octave gives the note name with its octave. A cluster that fits no pattern gives the note names
// separated by spaces. Other two-note sets give the root with an interval tag, apart from the
// fifth (C5) and the tritone (C(tri)).
TEST (MIDINoteViewerNames, ChordNames)
{
    const std::pair<std::vector<int>, const char*> cases[] = {
        { { 60 }, "C4" },
        { { 60, 64, 67 }, "C" },
        { { 64, 60, 67 }, "C" },
        { { 62, 65, 69 }, "Dm" },
        { { 60, 67 }, "C5" },
        { { 60, 66 }, "C(tri)" },
        { { 60, 72 }, "C4" },
        { { 60, 61, 62 }, "C4 C#4 D4" },
        { { 60, 64, 67, 71 }, "Cmaj7" },
        { { 57, 60, 64, 67 }, "Am7" },
        { { 55, 59, 62, 65 }, "G7" },
        { { 59, 62, 65, 68 }, "Bdim7" },
        { { 59, 62, 65, 69 }, "Bm7b5" },
        { { 60, 64, 68, 71 }, "Cmaj7#5" },
        { { 59, 62, 65 }, "Bdim" },
        { { 60, 64, 68 }, "Caug" },
        { { 60, 62, 67 }, "Csus2" },
        { { 60, 65, 67 }, "Csus4" },
        { { 60, 61 }, "C(m2)" },
        { { 60, 62 }, "C(M2)" },
        { { 60, 63 }, "C(m3)" },
        { { 60, 64 }, "C(M3)" },
        { { 60, 65 }, "C(P4)" },
        { { 60, 68 }, "C(m6)" },
        { { 60, 69 }, "C(M6)" },
        { { 60, 70 }, "C(m7)" },
        { { 60, 71 }, "C(M7)" },
        { { 48, 64, 76, 60 }, "C(M3)" }, // octave doublings count once
        { { 60, 67, 74 }, "Csus2" }, // sus2 is tried before the bare fifth
        { { 60, 67, 79 }, "C5" },
    };

    for (const auto& [notes, name] : cases)
        EXPECT_EQ (MIDINoteViewer::detectChordName (notes), juce::String (name)) << name;
}

// The colour is blended between the velocity-0 end and the velocity-127 end by velocity times
// scale over 127, clamped to 127. For example, 100 x 2.0 is 200, which clamps to 127 and gives the
// top end, and a scale of 0 gives the bottom end for any velocity.
TEST (MIDINoteViewerColours, VelocityEndsAndScaling)
{
    struct Case
    {
        int velocity;
        float scale;
        juce::uint32 expected;
    };
    const Case cases[] = {
        { 127, 2.0f, 0xffcc3333 },
        { 127, 1.0f, 0xffcc3333 },
        { 40, 0.0f, 0xff22cc55 },
        { 0, 1.0f, 0xff22cc55 },
        { 100, 2.0f, 0xffcc3333 }, // clamped at 127
    };
    for (const auto& c : cases)
        EXPECT_EQ (MIDINoteViewer::noteColour (c.velocity, c.scale).getARGB(), c.expected) << c.velocity << " x " << c.scale;

    // Rounding happens before the blend: 63.5 goes to 64.
    EXPECT_EQ (MIDINoteViewer::noteColour (127, 0.5f), juce::Colour (0xff22cc55).interpolatedWith (juce::Colour (0xffcc3333), 64.0f / 127.0f));
}

// With no sequence, the viewer still paints its background, outline, key gutter, a centred grey
// message and the expand button.
TEST_F (ViewerFixture, EmptyViewerPaintsBackgroundKeysAndExpandButton)
{
    viewer.setSequence (nullptr, 0.0);
    const auto image = render (viewer);

    EXPECT_EQ (pixel (image, 200, 0), 0xff3a3a3au); // outline above the top row (G9, a white key)
    EXPECT_EQ (pixel (image, 39, 150), 0xff1e1e1eu); // between keys and roll

    // The grey message is written across the middle of the roll.
    int grey = 0;
    // Counts pixels in a 20-pixel band across the middle whose red equals green and lies in
    // 0x41..0x80, leaving out the gutter and the last column; more than 50 shows that text was
    // drawn there.
    for (int y = 140; y < 160; ++y)
        for (int x = 40; x < viewerWidth - 1; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() > 0x40 && c.getRed() == c.getGreen() && c.getRed() <= 0x80)
                ++grey;
    EXPECT_GT (grey, 50);
    // The expand button's bracket at its top-left corner, drawn white.
    const auto button = viewer.expandButtonBounds;
    // The button is 28 pixels square and 6 pixels in from the right and bottom edges; the point
    // (8, 6) inside it falls on the bracket.
    EXPECT_EQ (button, juce::Rectangle<int> (viewerWidth - 34, viewerHeight - 34, 28, 28));
    EXPECT_EQ (pixel (image, button.getX() + 8, button.getY() + 6), 0xffffffffu);
}

TEST_F (ViewerFixture, NotesArePaintedAtTheirTimeAndRowInTheirVelocityColour)
{
    // Velocity 127 at scale 2 clamps to 127, so the bar takes the top end of the velocity blend.
    showMiddleC ({ { 60, 0.5, 1.0, 127 } });
    viewer.velocityScale = 2.0f;
    auto image = render (viewer);

    // 0.5 s..1.0 s of 2 s over 400 pixels: x 140..240; row of note 60: y 100..200.
    EXPECT_EQ (pixel (image, 190, 150), 0xffcc3333u);
    // x 130 and x 250 lie just outside the bar's 140..240 span, where the white-key lane colour
    // shows.
    EXPECT_EQ (pixel (image, 130, 150), 0xff1e1e1eu);
    EXPECT_EQ (pixel (image, 250, 150), 0xff1e1e1eu);
    EXPECT_EQ (pixel (image, 190, 50), 0xff161616u); // note 61 is a black key's lane
    EXPECT_EQ (pixel (image, 190, 250), 0xff1e1e1eu); // note 59 is white
    EXPECT_EQ (pixel (image, 20, 150), 0xffe8e8e8u); // key of note 60
    EXPECT_EQ (pixel (image, 20, 50), 0xff222222u); // key of note 61

    // Scale 0 moves the bar to the bottom end of the blend, and listing 60 in activeNotes lights
    // its key in the gutter.
    viewer.velocityScale = 0.0f;
    viewer.activeNotes = { 60 };
    image = render (viewer);
    EXPECT_EQ (pixel (image, 190, 150), 0xff22cc55u);
    EXPECT_EQ (pixel (image, 20, 150), 0xffffa500u); // a sounding key is lit

    // A hovered note is painted white; the mouse at (400, 280) puts the tooltip well away from the
    // sampled pixel.
    viewer.hoveredNote = 60;
    viewer.lastMousePosition = { 400, 280 };
    image = render (viewer);
    EXPECT_EQ (pixel (image, 190, 150), 0xffffffffu);
}

// A note ends at the first later note-off of its pitch on any channel, or at a note-on of velocity
// 0, and a note with no end is drawn 0.1 s long. At 200 px/s, 0..0.5 s is x 40..140, 0.75..0.751 s
// is 0.2 px wide, and 1.0..1.1 s is x 240..260.
TEST_F (ViewerFixture, NoteEndsAtFirstNoteOffOfItsPitchOnAnyChannel)
{
    juce::MidiMessageSequence s;
    s.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    s.addEvent (juce::MidiMessage::noteOff (2, 60), 0.5); // another channel still ends it
    s.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.75);
    s.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 0.751); // velocity 0 ends it
    s.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1.0); // never ended: 0.1 s
    // Copied into the fixture member, so the address given to the viewer stays valid for the whole
    // test.
    sequence = s;
    viewer.setSequence (&sequence, 2.0);
    const auto image = render (viewer);

    // Any colour other than the white-key lane at y 150, in note 60's row, counts as part of a
    // bar.
    const auto isNote = [&] (int x)
    { return pixel (image, x, 150) != 0xff1e1e1eu; };
    EXPECT_TRUE (isNote (130)); // first bar: 40..140
    EXPECT_FALSE (isNote (145));
    EXPECT_TRUE (isNote (190)); // a 0.2-pixel note is drawn 2 pixels wide: 190..192
    EXPECT_FALSE (isNote (193));
    EXPECT_FALSE (isNote (188));
    EXPECT_TRUE (isNote (255)); // last bar: 240..260
    EXPECT_FALSE (isNote (265));
}

// playPosition is a fraction of the length, and x = 40 + (position x length - scroll) x zoom x 400
// / length. The positions -0.1 and 1.5 draw no playhead at all.
TEST_F (ViewerFixture, PlayheadIsOneWhitePixelColumnAtThePosition)
{
    showMiddleC ({ { 60, 0.0, 0.25 } });

    struct Case
    {
        double position;
        float zoom, scroll;
        std::optional<int> expectedX;
    };
    const Case cases[] = {
        { 0.5, 1.0f, 0.0f, 240 },
        { 0.0, 1.0f, 0.0f, 40 },
        { 0.5, 2.0f, 0.5f, 240 }, // 1 s at 400 px/s, scrolled by 0.5 s
        { 0.25, 2.0f, 0.5f, 40 },
        { 1.5, 1.0f, 0.0f, std::nullopt },
        { -0.1, 1.0f, 0.0f, std::nullopt },
    };

    for (const auto& c : cases)
    {
        viewer.playPosition = c.position;
        viewer.zoom = c.zoom;
        viewer.scrollOffset = c.scroll;
        const auto image = render (viewer);
        // Scans row 250, which belongs to note 59 and holds no notes, across x 40..399; exactly
        // one white pixel must appear, at the expected column, or none for the out-of-range cases.
        int whiteColumns = 0;
        for (int x = 40; x < viewerWidth - 40; ++x)
            if (pixel (image, x, 250) == 0xffffffffu)
            {
                ++whiteColumns;
                if (c.expectedX)
                {
                    EXPECT_EQ (x, *c.expectedX) << c.position;
                }
            }
        EXPECT_EQ (whiteColumns, c.expectedX ? 1 : 0) << c.position;
    }
}

// The chord label box at the top left of the roll appears once activeNotes holds notes; it is a
// translucent black overlay on the lane colour, here the black-key lane of note 61.
TEST_F (ViewerFixture, ChordLabelBoxShowsOnlyWithNotesSounding)
{
    showMiddleC ({ { 60, 1.5, 2.0 } });
    EXPECT_EQ (pixel (render (viewer), 47, 7), 0xff161616u); // lane of note 61

    viewer.activeNotes = { 60, 64, 67 };
    const auto shade = pixel (render (viewer), 47, 7);
    EXPECT_EQ (shade, juce::Colour (0xff161616).overlaidWith (juce::Colour (0xcc000000)).getARGB());
}

// The seek fraction is (scroll + (x - 40) / pps) / length, clamped to 1.0, where pps = zoom x 400
// / length. For example, x 140 at zoom 4 and scroll 1.5 gives 1.5 + 100/800 = 1.625 s, which is
// 0.8125 of 2 s, and x 300 at zoom 0.5 gives 2.6 s, which clamps to 1.0.
TEST_F (ViewerFixture, LeftClickSeeksToTheFractionUnderThePointer)
{
    showMiddleC ({ { 60, 0.0, 1.0 } });

    struct Case
    {
        float x;
        float zoom, scroll;
        std::optional<double> expected;
    };
    const Case cases[] = {
        { 240.0f, 1.0f, 0.0f, 0.5 },
        { 140.0f, 1.0f, 0.0f, 0.25 },
        { 41.0f, 1.0f, 0.0f, 1.0 / 400.0 },
        { 40.0f, 1.0f, 0.0f, std::nullopt }, // the gutter does not seek
        { 10.0f, 1.0f, 0.0f, std::nullopt },
        { 240.0f, 2.0f, 0.5f, 0.5 },
        { 140.0f, 4.0f, 1.5f, 0.8125 },
        { 300.0f, 0.5f, 0.0f, 1.0 }, // past the end is clamped
    };

    for (const auto& c : cases)
    {
        std::optional<double> sought;
        // sought is declared afresh in each case, so a click that does not seek leaves it without
        // a value.
        viewer.onSeek = [&] (double fraction)
        { sought = fraction; };
        viewer.zoom = c.zoom;
        viewer.scrollOffset = c.scroll;
        viewer.mouseDown (mouseAt (viewer, c.x, 100.0f));
        // ASSERT stops the test before an empty optional would be dereferenced.
        ASSERT_EQ (sought.has_value(), c.expected.has_value()) << c.x;
        if (c.expected)
        {
            EXPECT_NEAR (*sought, *c.expected, 1.0e-9) << c.x << " zoom " << c.zoom;
        }
    }
}

// A left or right click on the expand button calls onExpand, without seeking and without resetting
// zoom. A right click on the roll resets zoom to 1 and scroll to 0, also without seeking. With
// onExpand cleared, a click on the button does nothing.
TEST_F (ViewerFixture, ExpandButtonAndRightClick)
{
    showMiddleC ({ { 60, 0.0, 1.0 } });
    int expands = 0, seeks = 0;
    viewer.onExpand = [&]
    { ++expands; };
    viewer.onSeek = [&] (double)
    { ++seeks; };
    // The button bounds are read once and reused for every click below.
    const auto centre = viewer.expandButtonBounds.getCentre().toFloat();

    viewer.zoom = 3.0f;
    viewer.scrollOffset = 1.0f;
    viewer.mouseDown (mouseAt (viewer, centre.x, centre.y));
    viewer.mouseDown (mouseAt (viewer, centre.x, centre.y, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (expands, 2);
    EXPECT_EQ (seeks, 0);
    EXPECT_EQ (viewer.zoom, 3.0f); // the button takes the right click too

    viewer.mouseDown (mouseAt (viewer, 200.0f, 100.0f, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (viewer.zoom, 1.0f);
    EXPECT_EQ (viewer.scrollOffset, 0.0f);
    EXPECT_EQ (seeks, 0);

    viewer.onExpand = nullptr;
    viewer.mouseDown (mouseAt (viewer, centre.x, centre.y)); // no handler: nothing happens
    EXPECT_EQ (seeks, 0);
}

// From zoom 1, one wheel notch with positive deltaY gives 1.3, and zoom is held within 0.5..32.
// Scroll is moved so the time under the pointer stays put, and it is clamped to between 0 and the
// length minus the visible span. Pinching obeys the same limits, and a NaN scale leaves zoom
// unchanged.
TEST_F (ViewerFixture, WheelAndPinchZoomStopAtLimitsAndKeepTimeUnderMouse)
{
    showMiddleC ({ { 60, 0.0, 1.0 } }, 10.0);
    // Mirrors the viewer's mapping from a pixel to seconds: the 400 roll pixels span length / zoom
    // seconds, starting at scrollOffset.
    const auto timeAt = [this] (float x)
    {
        const double pps = viewer.zoom * 400.0 / viewer.sequenceLength;
        return viewer.scrollOffset + (x - 40.0) / pps;
    };

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    const float mouseX = 240.0f;
    const auto before = timeAt (mouseX);
    viewer.mouseWheelMove (mouseAt (viewer, mouseX, 100.0f), wheel);
    EXPECT_FLOAT_EQ (viewer.zoom, 1.3f);
    EXPECT_NEAR (timeAt (mouseX), before, 1.0e-4);

    for (int i = 0; i < 200; ++i)
        viewer.mouseWheelMove (mouseAt (viewer, mouseX, 100.0f), wheel);
    EXPECT_EQ (viewer.zoom, 32.0f);
    EXPECT_NEAR (timeAt (mouseX), before, 1.0e-3);

    wheel.deltaY = -1.0f;
    for (int i = 0; i < 200; ++i)
        viewer.mouseWheelMove (mouseAt (viewer, mouseX, 100.0f), wheel);
    EXPECT_EQ (viewer.zoom, 0.5f);
    // At zoom 0.5 the roll shows 20 s of a 10 s sequence, so scroll is held at 0.
    EXPECT_EQ (viewer.scrollOffset, 0.0f); // zoomed out, nothing to scroll

    // The time under x 440 would lie past the end, so scroll clamps to 10 - 10/32 = 9.6875 s, the
    // latest start at which the 0.3125 s window still fits.
    viewer.mouseMagnify (mouseAt (viewer, 440.0f, 100.0f), 1000.0f);
    EXPECT_EQ (viewer.zoom, 32.0f);
    // Zooming about the right edge: the end of the sequence stays there.
    EXPECT_NEAR (viewer.scrollOffset, 10.0 - 10.0 / 32.0 * 1.0, 1.0e-3);
    viewer.mouseMagnify (mouseAt (viewer, 440.0f, 100.0f), 0.0f);
    EXPECT_EQ (viewer.zoom, 0.5f);
    viewer.mouseMagnify (mouseAt (viewer, 440.0f, 100.0f), std::nanf (""));
    EXPECT_EQ (viewer.zoom, 0.5f);

    // Zoom about a point left of the roll would want a negative scroll: clamped to 0.
    viewer.zoom = 2.0f;
    viewer.scrollOffset = 0.0f;
    wheel.deltaY = 1.0f;
    // x 0 is left of the roll, so zooming from 2 to 2.6 about it would need a negative scroll.
    viewer.mouseWheelMove (mouseAt (viewer, 0.0f, 100.0f), wheel);
    EXPECT_EQ (viewer.scrollOffset, 0.0f);
}

// Hover hit-testing uses the painting geometry: note 61 raises the top key to 62, giving rows of
// 75. A point hits a note when it is in the note's row and its bar span, including the bar's first
// pixel; the gutter never hits.
TEST_F (ViewerFixture, HoverFindsTheNoteUnderThePointer)
{
    showMiddleC ({ { 60, 0.5, 1.0 }, { 61, 1.0, -1.0 } });

    struct Case
    {
        float x, y;
        int expected;
    };
    // Keys 59..62: rows of 75 pixels, note 61 at y 75..150, note 60 at 150..225.
    const Case cases[] = {
        { 190.0f, 190.0f, 60 },
        { 140.0f, 190.0f, 60 }, // the bar's first pixel
        { 130.0f, 190.0f, -1 },
        { 190.0f, 250.0f, -1 }, // the row below
        { 245.0f, 100.0f, 61 }, // unended: 0.1 s long, 240..260
        { 265.0f, 100.0f, -1 },
        { 245.0f, 50.0f, -1 },
        { 20.0f, 190.0f, -1 }, // the gutter
    };

    for (const auto& c : cases)
    {
        viewer.mouseMove (mouseAt (viewer, c.x, c.y));
        EXPECT_EQ (viewer.hoveredNote, c.expected) << c.x << "," << c.y;
        // Every move stores the pointer position truncated to ints, whether or not it hits a note.
        EXPECT_EQ (viewer.lastMousePosition, juce::Point<int> ((int) c.x, (int) c.y));
    }

    viewer.mouseMove (mouseAt (viewer, 190.0f, 190.0f));
    ASSERT_EQ (viewer.hoveredNote, 60);
    // Leaving the component clears the hovered note.
    viewer.mouseExit (mouseAt (viewer, 190.0f, 190.0f));
    EXPECT_EQ (viewer.hoveredNote, -1);

    viewer.hoveredNote = 60;
    // With a null sequence there are no notes to hit, so the next move clears hoveredNote.
    viewer.setSequence (nullptr, 1.0);
    viewer.mouseMove (mouseAt (viewer, 190.0f, 150.0f));
    EXPECT_EQ (viewer.hoveredNote, -1);
}

// The tooltip is the text width plus 10, by 18 pixels. It sits 10 right of the pointer and 23
// above it, and moves to 10 below when it would pass above y 0, so y 22 gives 32 while y 23 gives
// 0. Right of flipAt, it ends 10 pixels left of the pointer instead.
TEST_F (ViewerFixture, TooltipFlipsNearTheRightAndTopEdges)
{
    showMiddleC ({ { 60, 0.0, 1.0 } });
    viewer.hoveredNote = 60;
    // The width of "C4" in a 12-point font, rounded up; the expected boxes assume the viewer
    // measures the text this way.
    const int textWidth = (int) std::ceil (juce::Font (12.0f).getStringWidthFloat ("C4"));
    const int boxWidth = textWidth + 10;

    struct Case
    {
        juce::Point<int> mouse;
        int expectedX, expectedY;
    };
    // At flipAt the box's right edge is flipAt + 10 + boxWidth = 400, the right end of the roll.
    const int flipAt = viewerWidth - 40 - 10 - boxWidth; // right of this the box goes left
    const Case cases[] = {
        { { 100, 100 }, 110, 77 },
        { { 100, 22 }, 110, 32 }, // near the top: below the pointer
        { { 100, 23 }, 110, 0 },
        { { flipAt, 100 }, flipAt + 10, 77 },
        { { flipAt + 1, 100 }, flipAt + 1 - textWidth - 20, 77 },
        { { 420, 5 }, 420 - textWidth - 20, 15 },
    };

    for (const auto& c : cases)
    {
        viewer.lastMousePosition = c.mouse;
        EXPECT_EQ (viewer.getTooltipBounds(), juce::Rectangle<int> (c.expectedX, c.expectedY, boxWidth, 18)) << c.mouse.toString();
    }

    // And it is painted there.
    viewer.lastMousePosition = { 420, 250 };
    const auto box = viewer.getTooltipBounds();
    EXPECT_EQ (pixel (render (viewer), box.getX() + 2, box.getY() + 2), 0xff333333u);
}
} // namespace corvanta
