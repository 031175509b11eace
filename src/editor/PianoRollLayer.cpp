/*
 * Paints the piano roll's note layer: a background with an outline, darker lanes for black keys,
 * and one rounded bar per note coloured by velocity. It can paint the whole layer, or repaint into
 * an existing image just the rows that a hover change recolours. PianoRollLayerView supplies the
 * geometry (gutter, row tops, pixels per second, scroll). PianoRollNotes supplies the bars and the
 * index ranges of those in view, overall or per key. The cost functions estimate work in small-bar
 * units, capped at a caller's limit, so a caller can choose between drawing in place and drawing
 * elsewhere. The painting functions look at an optional cancel flag every barsBetweenCancelChecks
 * bars and return false if it is set, or true once done.
 */
#include "editor/PianoRollLayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvanta
{
namespace
{
    constexpr juce::uint32 backgroundColour = 0xff1e1e1e;
    constexpr juce::uint32 outlineColour = 0xff3a3a3a;
    constexpr juce::uint32 blackLaneColour = 0xff161616;
    constexpr juce::uint32 quietNoteColour = 0xff22cc55;
    constexpr juce::uint32 loudNoteColour = 0xffcc3333;

    // Bars drawn between two looks at the cancel flag: a millisecond of work, a few for bars
    // that each fill the roll.
    constexpr size_t barsBetweenCancelChecks = 256;
    // A bar costs about as much to draw as this many pixels of its area.
    constexpr double pixelsPerBar = 1000.0;
} // namespace

// Views that compare equal produce identical layers; the hover is tested here so that
// differsOnlyInHover alone can show when only a hover repaint is needed.
bool PianoRollLayerView::operator== (const PianoRollLayerView& other) const noexcept
{
    return hoveredNote == other.hoveredNote && differsOnlyInHover (other);
}

bool PianoRollLayerView::differsOnlyInHover (const PianoRollLayerView& other) const noexcept
{
    // Floats are compared exactly, so any change of zoom, scroll or velocity scale counts as a new
    // view.
    return width == other.width && height == other.height && low == other.low && high == other.high
           && showing == other.showing && zoom == other.zoom && scrollOffset == other.scrollOffset
           && velocityScale == other.velocityScale && sequenceLength == other.sequenceLength;
}

namespace PianoRollLayer
{
    bool isBlackKey (int noteNumber) noexcept
    {
        // The double modulo keeps negative numbers in 0..11: for -1, -1 % 12 is -1, plus 12 gives
        // 11, a white key.
        switch (((noteNumber % 12) + 12) % 12)
        {
            case 1:
            case 3:
            case 6:
            case 8:
            case 10:
                return true;
            default:
                return false;
        }
    }

    juce::Colour noteColour (int velocity, float velocityFactor)
    {
        // Computed in double; a NaN or infinite product falls back to 0, the quiet colour.
        // Example: velocity 100 with factor 1.5 gives 150, clamped to 127, the full loud colour.
        const auto scaled = (double) velocity * (double) velocityFactor;
        const auto v = std::isfinite (scaled) ? juce::jlimit (0.0, 127.0, std::round (scaled)) : 0.0;
        return juce::Colour (quietNoteColour).interpolatedWith (juce::Colour (loudNoteColour), (float) (v / 127.0));
    }

    void paintBackground (juce::Graphics& g, const PianoRollLayerView& view)
    {
        // fillAll covers only the current clip region, which is what lets paintHoverChange clear
        // just its rows.
        g.fillAll (juce::Colour (backgroundColour));
        g.setColour (juce::Colour (outlineColour));
        g.drawRect (juce::Rectangle<int> (view.width, view.height), 1);
    }

    void paintLanes (juce::Graphics& g, const PianoRollLayerView& view)
    {
        const float rh = view.rowHeight();
        const int gutter = view.gutter();

        g.setColour (juce::Colour (blackLaneColour));

        // One lane per black key between low and high, running from the gutter to the right edge.
        for (int n = view.low; n <= view.high; ++n)
            if (isBlackKey (n))
                g.fillRect (juce::Rectangle<float> ((float) gutter, view.rowTop (n), (float) (view.width - gutter), rh));
    }

    std::pair<size_t, size_t> visibleBars (const PianoRollLayerView& view, const PianoRollNotes& notes)
    {
        const auto pps = view.pixelsPerSecond();

        // A zero, negative or non-finite scale cannot map times to pixels, so every bar is
        // returned and BarPainter's own tests decide what shows.
        if (! (pps > 0.0 && std::isfinite (pps)))
            return { 0, notes.bars().size() };

        // The margin covers the 2-pixel minimum width and the rounding of far-off positions.
        const auto scroll = (double) view.scrollOffset;
        const auto margin = view.timeMargin (PianoRollLayerView::cullMarginPixels, notes.largestTime());
        // The window runs from scrollOffset through the roll's width in seconds. Example: an
        // 800-pixel roll at 100 px/s scrolled to 2 s covers 2..10 s, widened by the margin on both
        // sides.
        return notes.drawnRange (scroll - margin, scroll + (view.width - view.gutter()) / pps + margin);
    }

    namespace
    {
        // Works out the view's geometry once per paint, then draws single bars, skipping any
        // outside the key range or left and right of the roll.
        struct BarPainter
        {
            explicit BarPainter (const PianoRollLayerView& v)
                : view (v), gutter (v.gutter()), pps (v.pixelsPerSecond()), rh (v.rowHeight())
            {
            }

            void operator() (juce::Graphics& g, const PianoRollNotes::Bar& note) const
            {
                constexpr auto minBarWidth = PianoRollLayerView::minBarWidth;

                if (note.noteNumber < view.low || note.noteNumber > view.high)
                    return;

                // Example: with a gutter of 40, a start at 3 s, a scroll of 1 s and 100 px/s, x =
                // 40 + 300 - 100 = 240.
                auto x = (float) ((double) gutter + note.start * pps - (double) view.scrollOffset * pps);
                auto barWidth = std::max ((float) ((note.end - note.start) * pps), minBarWidth);

                if (x + barWidth < (float) gutter || x > (float) view.width)
                    return;

                // A bar starting under the gutter is cut at the gutter's edge. What remains is
                // drawn only if it is at least minBarWidth wide, so a sliver is not widened back
                // out.
                if (x < (float) gutter)
                {
                    barWidth = x + barWidth - (float) gutter;
                    x = (float) gutter;

                    if (barWidth < minBarWidth)
                        return;
                }

                g.setColour (note.noteNumber == view.hoveredNote ? juce::Colours::white : noteColour (note.velocity, view.velocityScale));
                // Inset 1 pixel top and bottom with corner radius 2; rowsOfKey must match this
                // geometry.
                g.fillRoundedRectangle (x, view.rowTop (note.noteNumber) + 1.0f, barWidth, rh - 2.0f, 2.0f);
            }

            const PianoRollLayerView& view;
            const int gutter;
            const double pps;
            const float rh;
        };

        // About what drawing the bar costs, in small bars: one that covers many pixels counts more.
        double barCost (const PianoRollLayerView& view, const PianoRollNotes::Bar& bar)
        {
            const auto rollWidth = (double) (view.width - view.gutter());
            // Clamped so that a bar longer than the roll costs no more than one that fills it. abs
            // keeps rows under 2 pixels from giving a negative area.
            const auto width = juce::jlimit ((double) PianoRollLayerView::minBarWidth, std::max (rollWidth, 0.0), (bar.end - bar.start) * view.pixelsPerSecond());
            const auto area = std::isfinite (width) ? width * std::abs ((double) view.rowHeight() - 2.0) : 0.0;
            // Example: a bar 100 pixels wide in a 10-pixel row covers 800 pixels and costs 1.8.
            return 1.0 + area / pixelsPerBar;
        }

        template <typename IndexOf>
        size_t costOf (const PianoRollLayerView& view, const PianoRollNotes& notes, size_t count, IndexOf indexOf, size_t limit)
        {
            double cost = 0.0;

            // Summing stops once the limit is reached, and the limit is then returned as is.
            for (size_t i = 0; i < count && cost < (double) limit; ++i)
                cost += barCost (view, notes.bars()[indexOf (i)]);

            return cost < (double) limit ? (size_t) cost : limit;
        }
    } // namespace

    size_t drawingCost (const PianoRollLayerView& view, const PianoRollNotes& notes, size_t limit)
    {
        const auto range = visibleBars (view, notes);
        const auto count = range.second - range.first;
        const auto inRange = [&] (size_t i)
        { return range.first + i; };
        // Each bar costs at least 1, so a count at or over the limit reaches it without visiting
        // any bar.
        return count >= limit ? limit : costOf (view, notes, count, inRange, limit);
    }

    bool paintNotes (juce::Graphics& g, const PianoRollLayerView& view, const PianoRollNotes& notes, bool visibleOnly, const std::atomic<bool>* cancel)
    {
        const BarPainter paintBar (view);
        const auto& bars = notes.bars();
        // With visibleOnly false every bar is visited; BarPainter still skips those out of view,
        // so the pixels are the same.
        const auto range = visibleOnly ? visibleBars (view, notes) : std::pair<size_t, size_t> { 0, bars.size() };

        for (auto i = range.first; i < range.second; ++i)
        {
            // The flag is checked on the first bar and every barsBetweenCancelChecks after it. A
            // relaxed load is enough because only the flag's own value is read.
            if (cancel != nullptr && (i - range.first) % barsBetweenCancelChecks == 0 && cancel->load (std::memory_order_relaxed))
                return false;

            paintBar (g, bars[i]);
        }

        return true;
    }

    std::pair<int, int> rowsOfKey (const PianoRollLayerView& view, int noteNumber)
    {
        // As a bar is drawn; a negative height (rows under 2 pixels) reaches above its top.
        const float top = view.rowTop (noteNumber) + 1.0f;
        const float bottom = top + (view.rowHeight() - 2.0f);
        // Floor of the lower edge to floor of the upper plus one gives half-open pixel rows.
        // Example: a top of 10.0 with rowHeight 12 spans 10..20, giving rows 10 to 21.
        return { (int) std::floor (std::min (top, bottom)), (int) std::floor (std::max (top, bottom)) + 1 };
    }

    std::pair<int, int> keysTouchingRows (const PianoRollLayerView& view, int y0, int y1)
    {
        // Starts inverted, so first > last when no key touches the rows, and callers' loops over
        // first..last then run zero times.
        int first = view.high + 1, last = view.low - 1;

        for (int n = view.low; n <= view.high; ++n)
        {
            const auto rows = rowsOfKey (view, n);

            // Half-open overlap of the key's rows [first, second) with [y0, y1).
            if (rows.first < y1 && rows.second > y0)
            {
                first = std::min (first, n);
                last = std::max (last, n);
            }
        }

        return { first, last };
    }

    bool paintKeyNotes (juce::Graphics& g, const PianoRollLayerView& view, const PianoRollNotes& notes, int firstKey, int lastKey, const std::atomic<bool>* cancel)
    {
        const BarPainter paintBar (view);
        const auto& bars = notes.bars();
        const auto& byKey = notes.keyBarIndices();
        const auto range = visibleBars (view, notes);
        std::vector<std::uint32_t> merged;

        // Overlapping bars of neighbouring keys blend at their edges: the full layer's order counts.
        if (firstKey < lastKey)
        {
            for (int key = firstKey; key <= lastKey; ++key)
            {
                const auto keyBars = notes.keyRange (key, range);
                merged.insert (merged.end(), byKey.begin() + (std::ptrdiff_t) keyBars.first, byKey.begin() + (std::ptrdiff_t) keyBars.second);
            }

            // Sorting the indices puts the gathered bars back into the layer's bar order.
            std::sort (merged.begin(), merged.end());
        }

        // A single key's indices are read in place without a copy. With firstKey > lastKey nothing
        // is gathered and count is 0.
        const auto single = firstKey == lastKey ? notes.keyRange (firstKey, range) : std::pair<size_t, size_t> {};
        const auto* first = firstKey == lastKey ? byKey.data() + single.first : merged.data();
        const auto count = firstKey == lastKey ? single.second - single.first : merged.size();

        for (size_t i = 0; i < count; ++i)
        {
            if (cancel != nullptr && i % barsBetweenCancelChecks == 0 && cancel->load (std::memory_order_relaxed))
                return false;

            paintBar (g, bars[first[i]]);
        }

        return true;
    }

    namespace
    {
        struct ChangedRows
        {
            std::pair<int, int> rows, keys;
        };

        // The rows a hover change recolours hold the background, the lanes and the bars of the
        // keys reaching into them: only the key itself while rows are over 2 pixels tall.
        std::vector<ChangedRows> hoverChangeRows (const PianoRollLayerView& view, int previousHover)
        {
            std::vector<ChangedRows> changed;

            // Both the old and the new hover are handled; one outside low..high, such as -1, is
            // skipped.
            for (const int pitch : { previousHover, view.hoveredNote })
            {
                if (pitch < view.low || pitch > view.high)
                    continue;

                const auto rows = rowsOfKey (view, pitch);
                changed.push_back ({ rows, keysTouchingRows (view, rows.first, rows.second) });
            }

            return changed;
        }
    } // namespace

    size_t hoverChangeCost (const PianoRollLayerView& view, int previousHover, const PianoRollNotes& notes, size_t limit)
    {
        const auto range = visibleBars (view, notes);
        const auto& byKey = notes.keyBarIndices();
        size_t cost = 0;

        for (const auto& c : hoverChangeRows (view, previousHover))
            for (int key = c.keys.first; key <= c.keys.second && cost < limit; ++key)
            {
                const auto keyBars = notes.keyRange (key, range);
                const auto ofKey = [&] (size_t i)
                { return (size_t) byKey[keyBars.first + i]; };
                // Only the budget still left is passed in, so the total across keys and rows stays
                // within limit.
                cost += costOf (view, notes, keyBars.second - keyBars.first, ofKey, limit - cost);
            }

        return std::min (cost, limit);
    }

    bool paintHoverChange (juce::Image& layer, const PianoRollLayerView& view, int previousHover, const PianoRollNotes& notes, const std::atomic<bool>* cancel)
    {
        for (const auto& c : hoverChangeRows (view, previousHover))
        {
            // Each band gets its own Graphics, so one band's clip does not narrow the next.
            juce::Graphics g (layer);
            // The clip spans the full width, gutter included, so the outline and background are
            // restored there too.
            g.reduceClipRegion (0, c.rows.first, view.width, c.rows.second - c.rows.first);
            paintBackground (g, view);
            paintLanes (g, view);

            // On cancel the layer is left partly repainted and false is returned.
            if (! paintKeyNotes (g, view, notes, c.keys.first, c.keys.second, cancel))
                return false;
        }

        return true;
    }

    bool paint (juce::Graphics& g, const PianoRollLayerView& view, const PianoRollNotes& notes, const std::atomic<bool>* cancel)
    {
        paintBackground (g, view);
        paintLanes (g, view);
        // When the view is not showing notes, only the background and lanes are drawn and the
        // result is true; otherwise only the bars in view are painted.
        return ! view.showing || paintNotes (g, view, notes, true, cancel);
    }
} // namespace PianoRollLayer
} // namespace corvanta
