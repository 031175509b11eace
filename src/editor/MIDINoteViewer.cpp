/*
 * Draws a piano roll of a MIDI sequence: keys left of a gutter, lanes and note bars right of it,
 * plus a playhead, a chord label for the sounding notes, a hover tooltip and an expand button. The
 * bars live in a PianoRollNotes, either built from the sequence or handed in prebuilt, and all
 * drawing goes through PianoRollLayer functions fed a PianoRollLayerView snapshot from
 * layerView(). On unscaled raster targets the part right of the keys is cached in noteLayer. Cheap
 * changes are drawn into it at once, costly ones go to layerRenderer, whose result comes back to
 * the message thread through noteLayerRendered, and until then paintPreviousLayer stretches the
 * old image. The renderer must be cancelled before the bars change.
 */
#include "editor/MIDINoteViewer.h"

#include <algorithm>
#include <cmath>

namespace corvanta
{
namespace
{
    // Indexed by pitch class, 0 for C to 11 for B.
    const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    constexpr juce::uint32 activeKeyColour = 0xffffa500;
    constexpr juce::uint32 blackKeyColour = 0xff222222;
    constexpr juce::uint32 whiteKeyColour = 0xffe8e8e8;
    constexpr juce::uint32 keyOutlineColour = 0xff444444;
    constexpr juce::uint32 emptyTextColour = 0xff808080;
    constexpr juce::uint32 chordBoxColour = 0xcc000000;
    constexpr juce::uint32 tooltipColour = 0xff333333;
    constexpr juce::uint32 expandFillColour = 0x99333333;
    constexpr juce::uint32 expandOutlineColour = 0xff555555;

    constexpr int keyWidth = 38;
    constexpr float tooltipFontHeight = 12.0f;

    // Wraps negative numbers into 0 to 11, so -1 gives 11 rather than -1.
    int pitchClass (int noteNumber) noexcept { return ((noteNumber % 12) + 12) % 12; }

} // namespace

MIDINoteViewer::MIDINoteViewer()
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

MIDINoteViewer::~MIDINoteViewer()
{
    // Stops any render in progress, since it reads this viewer's bars.
    layerRenderer.cancel();
}

void MIDINoteViewer::setSequence (const juce::MidiMessageSequence* newSequence, double lengthSeconds)
{
    showSequence (newSequence, lengthSeconds);
    // The bars are left empty here; refreshNotes rebuilds them once they no longer match the
    // sequence.
    notes.clear();

    // The events are scanned only to find the lowest and highest note-on.
    const int count = hasEvents() ? sequence->getNumEvents() : 0;
    int lowest = -1, highest = -1;

    for (int i = 0; i < count; ++i)
    {
        const auto& message = sequence->getEventPointer (i)->message;

        if (message.isNoteOn())
        {
            // -1 marks "none seen yet", so the first note-on sets lowest and later ones can only
            // lower it.
            lowest = lowest < 0 ? message.getNoteNumber() : std::min (lowest, message.getNoteNumber());
            highest = std::max (highest, message.getNoteNumber());
        }
    }

    pickKeyRange (lowest, highest);
}

void MIDINoteViewer::setSequence (const juce::MidiMessageSequence* newSequence, double lengthSeconds, PianoRollNotes prebuiltBars)
{
    // Prebuilt bars are used only if they were built from this very sequence; otherwise the full
    // scan runs.
    if (! prebuiltBars.isFrom (newSequence))
    {
        setSequence (newSequence, lengthSeconds);
        return;
    }

    showSequence (newSequence, lengthSeconds);
    notes = std::move (prebuiltBars);
    pickKeyRange (notes.lowestKey(), notes.highestKey());
}

void MIDINoteViewer::showSequence (const juce::MidiMessageSequence* newSequence, double lengthSeconds)
{
    sequence = newSequence;
    // The renderer reads the bars: it must stop before they change.
    layerRenderer.cancel();
    noteLayerOutdated = true;
    // An endless or undefined length would make every pixel position undefined as well.
    sequenceLength = (std::isfinite (lengthSeconds) && lengthSeconds > 0.0) ? lengthSeconds : 1.0;
    // Each new sequence starts unzoomed and at time 0.
    zoom = 1.0f;
    scrollOffset = 0.0f;
}

// From the lowest and highest note-on's note number, -1 for none.
void MIDINoteViewer::pickKeyRange (int lowest, int highest)
{
    // No events shows the whole 0 to 127 keyboard.
    if (! hasEvents())
    {
        minNote = 0;
        maxNote = 127;
    }
    else if (highest < 0)
    {
        minNote = 60;
        maxNote = 72;
    }
    else
    {
        // One spare row is added on each side unless the note is already at 0 or 127; notes 48 to
        // 67 show rows 47 to 68.
        minNote = lowest >= 1 ? lowest - 1 : lowest;
        maxNote = highest <= 126 ? highest + 1 : highest;
    }

    repaint();
}

juce::String MIDINoteViewer::getNoteNameFromMidi (int noteNumber)
{
    // Floor division keeps the name and octave consistent for the odd negative number.
    const int octave = (noteNumber - pitchClass (noteNumber)) / 12 - 1;
    return juce::String (noteNames[pitchClass (noteNumber)]) + juce::String (octave);
}

juce::String MIDINoteViewer::detectChordName (const std::vector<int>& notes)
{
    if (notes.empty())
        return {};

    if (notes.size() == 1)
        return getNoteNameFromMidi (notes.front());

    const int lowest = *std::min_element (notes.begin(), notes.end());
    bool present[12] = {};
    int distinct = 0;

    for (int n : notes)
    {
        auto& seen = present[(size_t) pitchClass (n)];
        distinct += seen ? 0 : 1;
        seen = true;
    }

    // Notes that all share one pitch class, such as octaves, are named by the lowest note, with
    // its octave.
    if (distinct == 1)
        return getNoteNameFromMidi (lowest);

    // Intervals are measured from the lowest note, so the bass names the chord. E4 G4 C5 gives
    // intervals 3 and 8; no rule matches, and the notes are listed as "E4 G4 C5".
    const int root = pitchClass (lowest);
    bool interval[12] = {};
    int intervalCount = 0;
    int onlyInterval = 0;

    for (int pc = 0; pc < 12; ++pc)
    {
        const int i = (pc - root + 12) % 12;

        if (present[(size_t) pc] && i > 0)
        {
            interval[(size_t) i] = true;
            ++intervalCount;
            onlyInterval = i;
        }
    }

    struct Rule
    {
        std::initializer_list<int> intervals;
        const char* suffix;
    };

    // Rules are tried in order, sevenths before triads, so C E G B gives "maj7" rather than the
    // major triad.
    static const Rule rules[] = {
        { { 4, 7, 11 }, "maj7" },
        { { 3, 7, 10 }, "m7" },
        { { 4, 7, 10 }, "7" },
        { { 3, 6, 9 }, "dim7" },
        { { 3, 6, 10 }, "m7b5" },
        { { 4, 8, 11 }, "maj7#5" },
        { { 4, 7 }, "" },
        { { 3, 7 }, "m" },
        { { 3, 6 }, "dim" },
        { { 4, 8 }, "aug" },
        { { 2, 7 }, "sus2" },
        { { 5, 7 }, "sus4" },
    };

    const juce::String rootName (noteNames[root]);

    // Extra intervals do not prevent a match: C E G D has intervals 2, 4 and 7 and matches { 4, 7
    // }, giving "C".
    for (const auto& rule : rules)
        if (std::all_of (rule.intervals.begin(), rule.intervals.end(), [&] (int i)
                         { return interval[(size_t) i]; }))
            return rootName + rule.suffix;

    // A fifth with no third gives a power chord: C G gives "C5". C G D has already matched sus2.
    if (interval[7] && ! interval[3] && ! interval[4])
        return rootName + "5";

    // Exactly two pitch classes are named by their interval: C and E give "C(M3)". A lone fifth
    // has already been caught above.
    if (intervalCount == 1)
    {
        static const char* const intervalSuffixes[] = { "", "(m2)", "(M2)", "(m3)", "(M3)", "(P4)", "(tri)", "", "(m6)", "(M6)", "(m7)", "(M7)" };

        // An empty suffix (index 0 or 7) falls through to listing the notes.
        if (*intervalSuffixes[onlyInterval] != 0)
            return rootName + intervalSuffixes[onlyInterval];
    }

    // The fallback lists every note with its octave, in input order, with duplicates kept.
    juce::StringArray names;

    for (int n : notes)
        names.add (getNoteNameFromMidi (n));

    return names.joinIntoString (" ");
}

juce::Colour MIDINoteViewer::noteColour (int velocity, float velocityFactor)
{
    return PianoRollLayer::noteColour (velocity, velocityFactor);
}

bool MIDINoteViewer::hasEvents() const noexcept
{
    return sequence != nullptr && sequence->getNumEvents() > 0;
}

void MIDINoteViewer::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const auto view = layerView();
    const int gutter = view.gutter();
    const bool showing = view.showing;

    // The bars are brought up to date with the sequence before anything reads them.
    if (showing)
        refreshNotes();

    auto& context = g.getInternalContext();

    // An image of the roll is only pixel-exact when it is copied one to one.
    if (noteDrawing == NoteDrawing::cachedLayer && context.getPhysicalPixelScaleFactor() == 1.0f
        && ! context.isVectorDevice() && width > 0 && getHeight() > 0)
    {
        // The keys lie left of the gutter, lanes and bars right of it: the layer holds all but
        // the keys, which change as notes sound, and stays valid while playing.
        if (updateNoteLayer (view))
        {
            g.drawImageAt (noteLayer, 0, 0);
        }
        else
        {
            // No usable layer yet: the background and lanes are drawn directly, and the last layer
            // is stretched over them.
            PianoRollLayer::paintBackground (g, view);
            PianoRollLayer::paintLanes (g, view);
            paintPreviousLayer (g, view);
        }

        // The keys are always drawn live, over the layer, because the sounding notes change them.
        paintKeys (g, view);
    }
    else
    {
        PianoRollLayer::paintBackground (g, view);
        paintKeys (g, view);
        PianoRollLayer::paintLanes (g, view);

        if (showing)
            PianoRollLayer::paintNotes (g, view, notes, noteDrawing != NoteDrawing::everyNote);
    }

    if (! showing)
    {
        g.setColour (juce::Colour (emptyTextColour));
        g.setFont (juce::Font (14.0f));
        g.drawText ("No MIDI file selected", juce::Rectangle<int> (gutter, 0, width - gutter, getHeight()), juce::Justification::centred, false);
    }

    if (playPosition >= 0.0 && playPosition <= 1.0 && getHeight() >= 1)
    {
        const auto pps = view.pixelsPerSecond();
        // playPosition is a fraction of the length. With length 10 s, position 0.5, scroll 2 s, 50
        // px/s and gutter 40: x = 40 + 5 * 50 - 2 * 50 = 190.
        const auto x = (double) gutter + playPosition * sequenceLength * pps - (double) scrollOffset * pps;

        // Far-off positions are skipped, so the cast to int stays in range.
        if (std::abs (x) < 1.0e9)
        {
            g.setColour (juce::Colours::white);
            g.fillRect ((int) x, 0, 1, getHeight());
        }
    }

    if (showing && ! activeNotes.empty())
        paintChordLabel (g, gutter);

    if (hoveredNote >= 0)
        paintTooltip (g);

    paintExpandButton (g);
}

bool MIDINoteViewer::refreshNotes()
{
    // When the bars already match the sequence, the renderer is left running and the layer kept.
    if (notes.isFrom (sequence))
        return false;

    // The renderer reads the bars: it must stop before they change.
    layerRenderer.cancel();
    noteLayerOutdated = true;
    return notes.update (sequence);
}

PianoRollLayerView MIDINoteViewer::layerView() const noexcept
{
    // Without notes the full keyboard is shown, whatever range was picked before.
    const bool showing = hasEvents();
    // When not showing, the range is forced to 0 to 127, whatever minNote and maxNote hold.
    return { getWidth(), getHeight(), showing ? minNote : 0, showing ? maxNote : 127, showing, zoom, scrollOffset, velocityScale, hoveredNote, sequenceLength };
}

// True when noteLayer shows the view; false while a layer drawn elsewhere is awaited.
bool MIDINoteViewer::updateNoteLayer (const PianoRollLayerView& view)
{
    if (! noteLayerOutdated && noteLayerState == view)
    {
        // The layer already shows this view, so any render still running is no longer needed.
        layerRenderer.cancel();
        return true;
    }

    // hoverOnly is set when the layer is current in every respect except which note is hovered,
    // and has the view's exact size.
    const bool hoverOnly = ! noteLayerOutdated && noteLayerState && view.showing && noteLayerState->showing && noteLayerState->differsOnlyInHover (view)
                           && noteLayer.getWidth() == view.width && noteLayer.getHeight() == view.height;
    // layerRenderer calls this from its drawing thread. The call is posted to the message thread
    // and dropped if the viewer has been destroyed by then.
    const auto onDelivered = [safe = juce::Component::SafePointer<MIDINoteViewer> (this)] (std::uint64_t generation)
    {
        juce::MessageManager::callAsync ([safe, generation]
                                         {
                                             if (auto* viewer = safe.getComponent())
                                                 viewer->noteLayerRendered (generation); });
    };

    // When redrawing the old and new hovered rows costs less than the backgroundLayerBars budget,
    // the layer is patched in place at once.
    if (hoverOnly && PianoRollLayer::hoverChangeCost (view, noteLayerState->hoveredNote, notes, backgroundLayerBars) < backgroundLayerBars)
    {
        layerRenderer.cancel();
        PianoRollLayer::paintHoverChange (noteLayer, view, noteLayerState->hoveredNote, notes);
        noteLayerState = view;
        return true;
    }

    // A hover change alone does not restart a render, or moving the mouse would never let one
    // finish; the hover is put right once it is delivered.
    if (const auto pending = layerRenderer.pendingView(); pending && pending->differsOnlyInHover (view))
        return false;

    if (hoverOnly)
    {
        // Too many bars share the hovered rows to redraw them here: the drawing thread does it
        // on a copy.
        layerRenderer.start (view, notes, onDelivered, PianoRollLayerRenderer::Layer { noteLayer.createCopy(), *noteLayerState });
        return false;
    }

    // A full redraw whose cost reaches the budget goes to the renderer; until it is delivered,
    // paint falls back to paintPreviousLayer.
    if (view.showing && PianoRollLayer::drawingCost (view, notes, backgroundLayerBars) >= backgroundLayerBars)
    {
        layerRenderer.start (view, notes, onDelivered);
        return false;
    }

    // A cheap full redraw is done here, synchronously, after stopping any render that would
    // otherwise overwrite it.
    layerRenderer.cancel();

    // The image is reallocated only when the size changes; otherwise the old one is painted over.
    if (noteLayer.getWidth() != view.width || noteLayer.getHeight() != view.height)
        noteLayer = juce::Image (juce::Image::ARGB, view.width, view.height, false, juce::SoftwareImageType());

    juce::Graphics g (noteLayer);
    PianoRollLayer::paint (g, view, notes);
    noteLayerState = view;
    noteLayerOutdated = false;
    return true;
}

void MIDINoteViewer::noteLayerRendered (std::uint64_t generation)
{
    // If take yields no layer for this generation, nothing changes and no repaint follows.
    if (auto layer = layerRenderer.take (generation))
    {
        noteLayer = layer->image;
        noteLayerState = layer->view;
        noteLayerOutdated = false;
        repaint();
    }
}

// While a new layer is drawn elsewhere, the last one stands in, its time and key axes mapped
// onto the new view's, so zooming, scrolling or resizing never leaves the lanes empty.
void MIDINoteViewer::paintPreviousLayer (juce::Graphics& g, const PianoRollLayerView& view) const
{
    if (! noteLayerState || ! noteLayerState->showing || ! view.showing || ! noteLayer.isValid())
        return;

    const auto& old = *noteLayerState;
    const auto oldPps = old.pixelsPerSecond(), newPps = view.pixelsPerSecond();
    // The old roll area excludes the gutter, the right column and the top and bottom border rows.
    const auto oldRoll = juce::Rectangle<int> (old.gutter(), 1, old.width - old.gutter() - 1, old.height - 2);

    if (! (oldPps > 0.0 && newPps > 0.0) || oldRoll.isEmpty())
        return;

    // The new x is sx * old x + tx, so each time keeps its place. With zoom doubled, the same
    // scroll and both gutters 40: sx = 2 and tx = -40, so old x 100, 60 px past the gutter, lands
    // at 160, 120 px past it.
    const auto sx = newPps / oldPps;
    const auto tx = (double) view.gutter() + ((double) old.scrollOffset - (double) view.scrollOffset) * newPps - (double) old.gutter() * sx;
    const auto sy = (double) view.rowHeight() / (double) old.rowHeight();
    // Rows are scaled by the ratio of row heights, with the bottoms aligned and then shifted by
    // (old.low - view.low) rows.
    const auto ty = (double) view.height - sy * (double) old.height - (double) view.rowHeight() * (double) (old.low - view.low);

    // Far-off positions gain nothing and may overflow the rasteriser's fixed point.
    if (! (std::isfinite (sx) && std::isfinite (tx) && std::isfinite (sy) && std::isfinite (ty)) || std::abs (tx) > 1.0e6 || sx > 1.0e4 || std::abs (ty) > 1.0e6 || sy > 1.0e4)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    // Clipped to the new roll area, so the stretched image never covers the keys or the border.
    g.reduceClipRegion (view.gutter(), 1, view.width - view.gutter() - 1, view.height - 2);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // The clipped image's origin is 0,0, so it is first moved back to its old position, then
    // scaled and moved into the new view.
    g.drawImageTransformed (noteLayer.getClippedImage (oldRoll),
                            juce::AffineTransform::translation ((float) oldRoll.getX(), (float) oldRoll.getY())
                                .scaled ((float) sx, (float) sy)
                                .translated ((float) tx, (float) ty));
}

void MIDINoteViewer::paintKeys (juce::Graphics& g, const PianoRollLayerView& view) const
{
    const float rh = view.rowHeight();

    for (int n = view.low; n <= view.high; ++n)
    {
        const float top = view.rowTop (n);
        // Sounding notes take the active colour in place of the black or white key colour.
        const bool active = std::find (activeNotes.begin(), activeNotes.end(), n) != activeNotes.end();
        const juce::Rectangle<int> key (0, (int) top, keyWidth, (int) rh);

        g.setColour (juce::Colour (active ? activeKeyColour : (PianoRollLayer::isBlackKey (n) ? blackKeyColour : whiteKeyColour)));
        g.fillRect (key);
        g.setColour (juce::Colour (keyOutlineColour));
        g.drawRect (key, 1);

        // Only C rows are labelled, and only when a row is at least 8 px tall; the font is capped
        // at 10.
        if (rh >= 8.0f && pitchClass (n) == 0)
        {
            g.setColour (juce::Colours::black);
            g.setFont (juce::Font (std::min (rh - 2.0f, 10.0f)));
            g.drawText (getNoteNameFromMidi (n), juce::Rectangle<float> (2.0f, top, 34.0f, rh), juce::Justification::centredLeft, true);
        }
    }
}

void MIDINoteViewer::paintChordLabel (juce::Graphics& g, int gutter) const
{
    const auto label = detectChordName (activeNotes);
    const juce::Font font (14.0f);
    // The box is the label width plus 16. The text starts at gutter + 13, 8 px inside the box's
    // left edge at gutter + 5.
    const auto labelWidth = (int) std::ceil (font.getStringWidthFloat (label));

    g.setColour (juce::Colour (chordBoxColour));
    g.fillRoundedRectangle ((float) (gutter + 5), 5.0f, (float) (labelWidth + 16), 22.0f, 4.0f);
    g.setColour (juce::Colour (activeKeyColour));
    g.setFont (font);
    g.drawText (label, juce::Rectangle<int> (gutter + 13, 5, getWidth() - gutter - 20, 22), juce::Justification::centredLeft, true);
}

juce::Rectangle<int> MIDINoteViewer::getTooltipBounds() const
{
    const auto textWidth = (int) std::ceil (juce::Font (tooltipFontHeight).getStringWidthFloat (getNoteNameFromMidi (hoveredNote)));
    const int boxWidth = textWidth + 10;
    const int gutter = layerView().gutter();
    const int mx = lastMousePosition.x, my = lastMousePosition.y;

    // The box flips to the left of the cursor when it would pass width - gutter, and moves below
    // the cursor when the cursor is within 23 px of the top.
    const int boxX = mx + 10 + boxWidth > getWidth() - gutter ? mx - textWidth - 20 : mx + 10;
    const int boxY = my < 23 ? my + 10 : my - 23;
    return { boxX, boxY, boxWidth, 18 };
}

void MIDINoteViewer::paintTooltip (juce::Graphics& g) const
{
    const auto box = getTooltipBounds();

    g.setColour (juce::Colour (tooltipColour));
    g.fillRoundedRectangle (box.toFloat(), 4.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (tooltipFontHeight));
    g.drawText (getNoteNameFromMidi (hoveredNote), box, juce::Justification::centred, false);
}

void MIDINoteViewer::paintExpandButton (juce::Graphics& g) const
{
    const juce::Rectangle<int> button (getWidth() - 34, getHeight() - 34, 28, 28);

    g.setColour (juce::Colour (expandFillColour));
    g.fillRoundedRectangle (button.toFloat(), 4.0f);
    g.setColour (juce::Colour (expandOutlineColour));
    g.drawRoundedRectangle (button.toFloat(), 4.0f, 1.0f);

    const float l = (float) button.getX() + 6.0f, t = (float) button.getY() + 6.0f;
    const float r = l + 16.0f, b = t + 16.0f;
    auto line = [&g] (float x1, float y1, float x2, float y2)
    { g.drawLine (x1, y1, x2, y2, 2.0f); };

    g.setColour (juce::Colours::white);

    if (! isExpanded)
    {
        line (l, t, l + 5, t);
        line (l, t, l, t + 5);
        line (r, t, r - 5, t);
        line (r, t, r, t + 5);
        line (l, b, l + 5, b);
        line (l, b, l, b - 5);
        line (r, b, r - 5, b);
        line (r, b, r, b - 5);
    }
    else
    {
        line (l, t + 4, l + 5, t);
        line (l, t + 4, l + 4, t + 4);
        line (l, t + 4, l, t);
        line (r, b - 4, r - 5, b);
        line (r, b - 4, r - 4, b - 4);
        line (r, b - 4, r, b);
    }
}

void MIDINoteViewer::resized()
{
    // Kept equal to the rectangle paintExpandButton draws, 34 px in from the bottom-right corner,
    // so clicks and the cursor change hit the drawn button.
    expandButtonBounds = { getWidth() - 34, getHeight() - 34, 28, 28 };
}

void MIDINoteViewer::mouseMove (const juce::MouseEvent& event)
{
    const auto pos = event.getPosition();
    setMouseCursor (expandButtonBounds.contains (pos) ? juce::MouseCursor::PointingHandCursor
                                                      : juce::MouseCursor::CrosshairCursor);

    // No hover testing without events.
    if (! hasEvents())
    {
        hoveredNote = -1;
        return;
    }

    // The position is stored for getTooltipBounds.
    lastMousePosition = pos;
    // The bars are rebuilt first if the sequence changed, so the search below sees current bars.
    refreshNotes();
    int found = -1;

    const auto view = layerView();
    const int gutter = view.gutter();

    if (pos.x >= gutter)
    {
        const auto pps = view.pixelsPerSecond();
        const float rh = view.rowHeight();

        const auto& bars = notes.bars();
        // All bars are searched unless the scale is usable, in which case the search is narrowed
        // to bars near the cursor's time.
        std::pair<size_t, size_t> range { 0, bars.size() };

        if (pps > 0.0 && std::isfinite (pps))
        {
            const auto time = (double) scrollOffset + (pos.x - gutter) / pps;
            // The window is widened by the cull margin plus the minimum bar width, so short bars
            // drawn wider than their length can still be hit.
            const auto margin = view.timeMargin (PianoRollLayerView::cullMarginPixels + PianoRollLayerView::minBarWidth, notes.largestTime());
            range = notes.pairedRange (time - margin, time + margin);
        }

        // The first bar hit wins.
        for (auto i = range.first; i < range.second && found < 0; ++i)
        {
            const auto& bar = bars[i];
            const auto x = (double) gutter + bar.start * pps - (double) scrollOffset * pps;
            const auto top = view.rowTop (bar.noteNumber);

            // A bar's hit width is at least minBarWidth pixels, matching its drawn width.
            if (pos.x >= x && pos.x <= x + std::max (bar.pairedLength * pps, (double) PianoRollLayerView::minBarWidth)
                && (float) pos.y >= top && (float) pos.y < top + rh)
                found = bar.noteNumber;
        }
    }

    // Repaints only when the hovered note actually changes.
    if (found != hoveredNote)
    {
        hoveredNote = found;
        repaint();
    }
}

void MIDINoteViewer::mouseExit (const juce::MouseEvent&)
{
    if (hoveredNote != -1)
    {
        hoveredNote = -1;
        repaint();
    }
}

void MIDINoteViewer::mouseDown (const juce::MouseEvent& event)
{
    const auto pos = event.getPosition();

    // The expand button takes precedence over seeking and the zoom reset.
    if (expandButtonBounds.contains (pos))
    {
        if (onExpand)
            onExpand();
        return;
    }

    // A right click resets the zoom and scroll.
    if (event.mods.isRightButtonDown())
    {
        zoom = 1.0f;
        scrollOffset = 0.0f;
        repaint();
        return;
    }

    const auto view = layerView();

    if (event.mods.isLeftButtonDown() && pos.x > view.gutter() && sequenceLength > 0.0 && onSeek)
    {
        const auto pps = view.pixelsPerSecond();

        // A roll narrower than the gutter has no time axis to seek along.
        if (pps > 0.0)
            onSeek (juce::jlimit (0.0, 1.0, ((double) scrollOffset * pps + (pos.x - view.gutter())) / pps / sequenceLength));
    }
}

void MIDINoteViewer::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A zero or non-finite wheel delta is ignored.
    if (wheel.deltaY == 0.0f || ! std::isfinite (wheel.deltaY))
        return;

    // Each wheel unit changes the zoom by 0.3, clamped to minZoom to maxZoom.
    const auto newZoom = juce::jlimit (minZoom, maxZoom, zoom + 0.3f * wheel.deltaY);

    if (newZoom != zoom)
        zoomAbout (event.position.x, newZoom);
}

void MIDINoteViewer::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    if (! std::isfinite (scaleFactor))
        return;

    // A pinch multiplies the zoom, within the same limits.
    const auto newZoom = juce::jlimit (minZoom, maxZoom, zoom * scaleFactor);

    if (newZoom != zoom)
        zoomAbout (event.position.x, newZoom);
}

void MIDINoteViewer::zoomAbout (float mouseX, float newZoom)
{
    const auto before = layerView();
    const auto u = (double) mouseX - before.gutter();
    const auto oldPps = before.pixelsPerSecond();
    // The time under the cursor is found before the zoom changes, so the scroll can be set to keep
    // it under the cursor afterwards.
    const auto timeUnderMouse = oldPps > 0.0 ? (double) scrollOffset + u / oldPps : (double) scrollOffset;

    zoom = newZoom;

    const auto newPps = layerView().pixelsPerSecond();
    const auto wanted = newPps > 0.0 ? timeUnderMouse - u / newPps : timeUnderMouse;
    // With zoom 2 and length 10 s, the scroll may reach 5 s. At zoom 1 the limit is 0, so the view
    // stays at the start.
    const auto maxScroll = std::max ((1.0 - 1.0 / (double) zoom) * sequenceLength, 0.0);
    // A wanted scroll below 0 or past the limit is clamped, so zooming near either end lets the
    // time under the cursor move.
    scrollOffset = (float) juce::jlimit (0.0, maxScroll, wanted);
    repaint();
}
} // namespace corvanta
