#include "editor/MIDINoteViewer.h"

#include <algorithm>
#include <cmath>

namespace corvanta
{
namespace
{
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
    // Bars whose computed position lies within this many pixels of the roll are tested exactly.
    constexpr double cullMarginPixels = 8.0;
    constexpr float minBarWidth = 2.0f;
    constexpr float tooltipFontHeight = 12.0f;

    int pitchClass (int noteNumber) noexcept { return ((noteNumber % 12) + 12) % 12; }

} // namespace

MIDINoteViewer::MIDINoteViewer()
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

MIDINoteViewer::~MIDINoteViewer()
{
    layerRenderer.cancel();
}

void MIDINoteViewer::setSequence (const juce::MidiMessageSequence* newSequence, double lengthSeconds)
{
    sequence = newSequence;
    layerRenderer.cancel();
    notes.clear();
    noteLayerState.reset();
    // An endless or undefined length would make every pixel position undefined as well.
    sequenceLength = (std::isfinite (lengthSeconds) && lengthSeconds > 0.0) ? lengthSeconds : 1.0;
    zoom = 1.0f;
    scrollOffset = 0.0f;

    if (! hasEvents())
    {
        minNote = 0;
        maxNote = 127;
    }
    else
    {
        int lowest = 128, highest = -1;

        for (int i = 0; i < sequence->getNumEvents(); ++i)
        {
            const auto& message = sequence->getEventPointer (i)->message;

            if (message.isNoteOn())
            {
                lowest = std::min (lowest, message.getNoteNumber());
                highest = std::max (highest, message.getNoteNumber());
            }
        }

        if (highest < 0)
        {
            minNote = 60;
            maxNote = 72;
        }
        else
        {
            minNote = lowest >= 1 ? lowest - 1 : lowest;
            maxNote = highest <= 126 ? highest + 1 : highest;
        }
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

    if (distinct == 1)
        return getNoteNameFromMidi (lowest);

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

    for (const auto& rule : rules)
        if (std::all_of (rule.intervals.begin(), rule.intervals.end(), [&] (int i)
                         { return interval[(size_t) i]; }))
            return rootName + rule.suffix;

    if (interval[7] && ! interval[3] && ! interval[4])
        return rootName + "5";

    if (intervalCount == 1)
    {
        static const char* const intervalSuffixes[] = { "", "(m2)", "(M2)", "(m3)", "(M3)", "(P4)", "(tri)", "", "(m6)", "(M6)", "(m7)", "(M7)" };

        if (*intervalSuffixes[onlyInterval] != 0)
            return rootName + intervalSuffixes[onlyInterval];
    }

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

double MIDINoteViewer::pixelsPerSecond (int rollWidth) const noexcept
{
    return (double) zoom * (double) rollWidth / sequenceLength;
}

float MIDINoteViewer::rowHeight (int low, int high) const noexcept
{
    return (float) getHeight() / (float) std::max (1, high - low + 1);
}

float MIDINoteViewer::rowTop (int noteNumber, int low, float height) const noexcept
{
    return (float) getHeight() - (float) (noteNumber - low + 1) * height;
}

void MIDINoteViewer::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int gutter = std::min (gutterWidth, width);
    const bool showing = hasEvents();
    // Without notes the full keyboard is shown, whatever range was picked before.
    const int low = showing ? minNote : 0;
    const int high = showing ? maxNote : 127;

    if (showing)
        refreshNotes();

    auto& context = g.getInternalContext();

    // An image of the roll is only pixel-exact when it is copied one to one.
    if (noteDrawing == NoteDrawing::cachedLayer && context.getPhysicalPixelScaleFactor() == 1.0f
        && ! context.isVectorDevice() && width > 0 && getHeight() > 0)
    {
        // The keys lie left of the gutter, lanes and bars right of it: the layer holds all but
        // the keys, which change as notes sound, and stays valid while playing.
        const auto view = layerView (low, high, showing);

        if (updateNoteLayer (view))
        {
            g.drawImageAt (noteLayer, 0, 0);
        }
        else
        {
            PianoRollLayer::paintBackground (g, view);
            PianoRollLayer::paintLanes (g, view);
        }

        paintKeys (g, low, high);
    }
    else
    {
        const auto view = layerView (low, high, showing);
        PianoRollLayer::paintBackground (g, view);
        paintKeys (g, low, high);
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
        const auto pps = pixelsPerSecond (width - gutter);
        const auto x = (double) gutter + playPosition * sequenceLength * pps - (double) scrollOffset * pps;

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
    if (notes.isFrom (sequence))
        return false;

    // The renderer reads the bars: it must stop before they change.
    layerRenderer.cancel();
    noteLayerState.reset();
    return notes.update (sequence);
}

PianoRollLayerView MIDINoteViewer::layerView (int low, int high, bool showing) const noexcept
{
    return { getWidth(), getHeight(), low, high, showing, zoom, scrollOffset, velocityScale, hoveredNote, sequenceLength };
}

// True when noteLayer shows the view; false while a layer drawn elsewhere is awaited.
bool MIDINoteViewer::updateNoteLayer (const PianoRollLayerView& view)
{
    if (noteLayerState == view)
    {
        layerRenderer.cancel();
        return true;
    }

    if (noteLayerState && view.showing && noteLayerState->showing && noteLayerState->differsOnlyInHover (view)
        && repaintHoverRows (view, noteLayerState->hoveredNote))
    {
        layerRenderer.cancel();
        noteLayerState = view;
        return true;
    }

    // A hover change alone does not restart a render, or moving the mouse would never let one
    // finish; the hover is put right once it is delivered.
    if (const auto pending = layerRenderer.pendingView(); pending && pending->differsOnlyInHover (view))
        return false;

    if (view.showing)
    {
        const auto range = PianoRollLayer::visibleBars (view, notes);

        if (range.second - range.first >= backgroundLayerBars)
        {
            layerRenderer.start (view, notes, [safe = juce::Component::SafePointer<MIDINoteViewer> (this)] (std::uint64_t generation)
                                 { juce::MessageManager::callAsync ([safe, generation]
                                                                    {
                                                                        if (auto* viewer = safe.getComponent())
                                                                            viewer->noteLayerRendered (generation); }); });
            return false;
        }
    }

    layerRenderer.cancel();

    if (noteLayer.getWidth() != view.width || noteLayer.getHeight() != view.height)
        noteLayer = juce::Image (juce::Image::ARGB, view.width, view.height, false, juce::SoftwareImageType());

    juce::Graphics g (noteLayer);
    PianoRollLayer::paint (g, view, notes);
    noteLayerState = view;
    return true;
}

void MIDINoteViewer::noteLayerRendered (std::uint64_t generation)
{
    if (auto layer = layerRenderer.take (generation))
    {
        noteLayer = layer->image;
        noteLayerState = layer->view;
        repaint();
    }
}

// A hover change recolours the bars of two keys only. While rows are over 2 pixels tall, the
// pixel rows a key's bars touch hold nothing but the background, that key's lane and its own
// bars, so redrawing them clipped gives exactly what a full rebuild would, without walking
// every bar of a huge file's drawing.
bool MIDINoteViewer::repaintHoverRows (const PianoRollLayerView& view, int previousHover)
{
    const float rh = view.rowHeight();

    if (! (rh > 2.0f) || noteLayer.getWidth() != view.width || noteLayer.getHeight() != view.height)
        return false;

    for (const int pitch : { previousHover, view.hoveredNote })
    {
        if (pitch < view.low || pitch > view.high)
            continue;

        const float top = view.rowTop (pitch);
        const int y0 = (int) std::floor (top + 1.0f);
        const int y1 = (int) std::ceil (top + rh - 1.0f);

        juce::Graphics g (noteLayer);
        g.reduceClipRegion (0, y0, view.width, y1 - y0);
        PianoRollLayer::paintBackground (g, view);
        PianoRollLayer::paintLanes (g, view);
        PianoRollLayer::paintNotes (g, view, notes, true, pitch);
    }

    return true;
}

void MIDINoteViewer::paintKeys (juce::Graphics& g, int low, int high) const
{
    const float rh = rowHeight (low, high);

    for (int n = low; n <= high; ++n)
    {
        const float top = rowTop (n, low, rh);
        const bool active = std::find (activeNotes.begin(), activeNotes.end(), n) != activeNotes.end();
        const juce::Rectangle<int> key (0, (int) top, keyWidth, (int) rh);

        g.setColour (juce::Colour (active ? activeKeyColour : (PianoRollLayer::isBlackKey (n) ? blackKeyColour : whiteKeyColour)));
        g.fillRect (key);
        g.setColour (juce::Colour (keyOutlineColour));
        g.drawRect (key, 1);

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
    const int gutter = std::min (gutterWidth, getWidth());
    const int mx = lastMousePosition.x, my = lastMousePosition.y;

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
    expandButtonBounds = { getWidth() - 34, getHeight() - 34, 28, 28 };
}

void MIDINoteViewer::mouseMove (const juce::MouseEvent& event)
{
    const auto pos = event.getPosition();
    setMouseCursor (expandButtonBounds.contains (pos) ? juce::MouseCursor::PointingHandCursor
                                                      : juce::MouseCursor::CrosshairCursor);

    if (! hasEvents())
    {
        hoveredNote = -1;
        return;
    }

    lastMousePosition = pos;
    refreshNotes();
    int found = -1;

    if (pos.x >= gutterWidth)
    {
        const auto pps = pixelsPerSecond (std::max (getWidth() - gutterWidth, 0));
        const float rh = rowHeight (minNote, maxNote);

        const auto& bars = notes.bars();
        std::pair<size_t, size_t> range { 0, bars.size() };

        if (pps > 0.0 && std::isfinite (pps))
        {
            const auto time = (double) scrollOffset + (pos.x - gutterWidth) / pps;
            const auto margin = (cullMarginPixels + minBarWidth) / pps + 1.0e-5 * (notes.largestTime() + std::abs ((double) scrollOffset));
            range = notes.pairedRange (time - margin, time + margin);
        }

        for (auto i = range.first; i < range.second && found < 0; ++i)
        {
            const auto& bar = bars[i];
            const auto x = (double) gutterWidth + bar.start * pps - (double) scrollOffset * pps;
            const auto top = rowTop (bar.noteNumber, minNote, rh);

            if (pos.x >= x && pos.x <= x + std::max (bar.pairedLength * pps, (double) minBarWidth)
                && (float) pos.y >= top && (float) pos.y < top + rh)
                found = bar.noteNumber;
        }
    }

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

    if (expandButtonBounds.contains (pos))
    {
        if (onExpand)
            onExpand();
        return;
    }

    if (event.mods.isRightButtonDown())
    {
        zoom = 1.0f;
        scrollOffset = 0.0f;
        repaint();
        return;
    }

    if (event.mods.isLeftButtonDown() && pos.x > gutterWidth && sequenceLength > 0.0 && onSeek)
    {
        const auto pps = pixelsPerSecond (getWidth() - gutterWidth);

        // A roll narrower than the gutter has no time axis to seek along.
        if (pps > 0.0)
            onSeek (juce::jlimit (0.0, 1.0, ((double) scrollOffset * pps + (pos.x - gutterWidth)) / pps / sequenceLength));
    }
}

void MIDINoteViewer::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f || ! std::isfinite (wheel.deltaY))
        return;

    const auto newZoom = juce::jlimit (minZoom, maxZoom, zoom + 0.3f * wheel.deltaY);

    if (newZoom != zoom)
        zoomAbout (event.position.x, newZoom);
}

void MIDINoteViewer::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    if (! std::isfinite (scaleFactor))
        return;

    const auto newZoom = juce::jlimit (minZoom, maxZoom, zoom * scaleFactor);

    if (newZoom != zoom)
        zoomAbout (event.position.x, newZoom);
}

void MIDINoteViewer::zoomAbout (float mouseX, float newZoom)
{
    const int rollWidth = getWidth() - gutterWidth;
    const auto u = (double) mouseX - gutterWidth;
    const auto oldPps = pixelsPerSecond (rollWidth);
    const auto timeUnderMouse = oldPps > 0.0 ? (double) scrollOffset + u / oldPps : (double) scrollOffset;

    zoom = newZoom;

    const auto newPps = pixelsPerSecond (rollWidth);
    const auto wanted = newPps > 0.0 ? timeUnderMouse - u / newPps : timeUnderMouse;
    const auto maxScroll = std::max ((1.0 - 1.0 / (double) zoom) * sequenceLength, 0.0);
    scrollOffset = (float) juce::jlimit (0.0, maxScroll, wanted);
    repaint();
}
} // namespace corvanta
