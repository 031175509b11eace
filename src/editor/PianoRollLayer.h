#pragma once

#include "editor/PianoRollNotes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <utility>

namespace corvanta
{
/** What the piano roll's note layer (background, lanes and bars, no keys) shows: everything its
    pixels depend on besides the bars, so a layer drawn from a copy on another thread matches the
    one drawn in place.
*/
struct PianoRollLayerView
{
    static constexpr int gutterWidth = 40;
    // Bars whose computed position lies within this many pixels of the roll are tested exactly.
    static constexpr double cullMarginPixels = 8.0;
    static constexpr float minBarWidth = 2.0f;

    int width = 0, height = 0, low = 0, high = 127;
    bool showing = false;
    float zoom = 1.0f, scrollOffset = 0.0f, velocityScale = 1.0f;
    int hoveredNote = -1;
    double sequenceLength = 1.0;

    bool operator== (const PianoRollLayerView& other) const noexcept;
    bool operator!= (const PianoRollLayerView& other) const noexcept { return ! operator== (other); }
    bool differsOnlyInHover (const PianoRollLayerView& other) const noexcept;

    int gutter() const noexcept { return std::min (gutterWidth, width); }
    double pixelsPerSecond() const noexcept { return (double) zoom * (double) (width - gutter()) / sequenceLength; }
    float rowHeight() const noexcept { return (float) height / (float) std::max (1, high - low + 1); }
    float rowTop (int noteNumber) const noexcept { return (float) height - (float) (noteNumber - low + 1) * rowHeight(); }

    /** Seconds around a point in time that cover this many pixels plus the rounding of
        positions as far off as `largestTime`. */
    double timeMargin (double pixels, double largestTime) const noexcept
    {
        return pixels / pixelsPerSecond() + 1.0e-5 * (largestTime + std::abs ((double) scrollOffset));
    }
};

/** Draws the parts of the note layer. Uses no fonts and nothing shared, so any thread may draw
    into an image of its own with it.
*/
namespace PianoRollLayer
{
    bool isBlackKey (int noteNumber) noexcept;

    /** The colour of a bar of this velocity with the velocity factor applied. */
    juce::Colour noteColour (int velocity, float velocityFactor);

    void paintBackground (juce::Graphics& g, const PianoRollLayerView& view);
    void paintLanes (juce::Graphics& g, const PianoRollLayerView& view);

    /** The indices of the bars that may reach into the roll. */
    std::pair<size_t, size_t> visibleBars (const PianoRollLayerView& view, const PianoRollNotes& notes);

    /** Draws the bars (all, or those that may be visible). Stops early when `cancel` is set;
        false when it did. */
    bool paintNotes (juce::Graphics& g, const PianoRollLayerView& view, const PianoRollNotes& notes, bool visibleOnly, const std::atomic<bool>* cancel = nullptr);

    /** The keys whose bars may touch a pixel of rows [y0, y1), lowest first; empty when first > last. */
    std::pair<int, int> keysTouchingRows (const PianoRollLayerView& view, int y0, int y1);

    /** The pixel rows [first, last) the bars of this key may touch. */
    std::pair<int, int> rowsOfKey (const PianoRollLayerView& view, int noteNumber);

    /** About what drawing the whole layer costs, in small bars (one covering many pixels counts
        as more); `limit` once it reaches that. */
    size_t drawingCost (const PianoRollLayerView& view, const PianoRollNotes& notes, size_t limit);

    /** Draws the bars that may be visible of the keys firstKey..lastKey only, in sequence order
        as paintNotes does, visiting no other key's bars. Stops early when `cancel` is set;
        false when it did. */
    bool paintKeyNotes (juce::Graphics& g, const PianoRollLayerView& view, const PianoRollNotes& notes, int firstKey, int lastKey, const std::atomic<bool>* cancel = nullptr);

    /** About what paintHoverChange costs, counted as drawingCost is. */
    size_t hoverChangeCost (const PianoRollLayerView& view, int previousHover, const PianoRollNotes& notes, size_t limit);

    /** Turns a layer drawn for `view` but with `previousHover` hovered into the layer of `view`,
        pixel for pixel, redrawing only the rows of the two keys. Stops early when `cancel` is
        set; false when it did. */
    bool paintHoverChange (juce::Image& layer, const PianoRollLayerView& view, int previousHover, const PianoRollNotes& notes, const std::atomic<bool>* cancel = nullptr);

    /** Background, lanes and, when showing, the visible bars: the whole layer. */
    bool paint (juce::Graphics& g, const PianoRollLayerView& view, const PianoRollNotes& notes, const std::atomic<bool>* cancel = nullptr);
} // namespace PianoRollLayer
} // namespace corvanta
