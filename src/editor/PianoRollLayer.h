#pragma once

#include "editor/PianoRollNotes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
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

    /** Draws the bars (all, or those that may be visible; of one key only when onlyPitch is 0 or
        above). Stops early when `cancel` is set; false when it did. */
    bool paintNotes (juce::Graphics& g, const PianoRollLayerView& view, const PianoRollNotes& notes, bool visibleOnly, int onlyPitch = -1, const std::atomic<bool>* cancel = nullptr);

    /** Background, lanes and, when showing, the visible bars: the whole layer. */
    bool paint (juce::Graphics& g, const PianoRollLayerView& view, const PianoRollNotes& notes, const std::atomic<bool>* cancel = nullptr);
} // namespace PianoRollLayer
} // namespace corvanta
