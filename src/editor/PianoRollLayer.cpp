#include "editor/PianoRollLayer.h"

#include <cmath>

namespace corvanta
{
namespace
{
    constexpr juce::uint32 backgroundColour = 0xff1e1e1e;
    constexpr juce::uint32 outlineColour = 0xff3a3a3a;
    constexpr juce::uint32 blackLaneColour = 0xff161616;
    constexpr juce::uint32 quietNoteColour = 0xff22cc55;
    constexpr juce::uint32 loudNoteColour = 0xffcc3333;

    // Bars whose computed position lies within this many pixels of the roll are tested exactly.
    constexpr double cullMarginPixels = 8.0;
    constexpr float minBarWidth = 2.0f;
    // Bars drawn between two looks at the cancel flag: a few milliseconds of work.
    constexpr size_t barsBetweenCancelChecks = 2048;
} // namespace

bool PianoRollLayerView::operator== (const PianoRollLayerView& other) const noexcept
{
    return hoveredNote == other.hoveredNote && differsOnlyInHover (other);
}

bool PianoRollLayerView::differsOnlyInHover (const PianoRollLayerView& other) const noexcept
{
    return width == other.width && height == other.height && low == other.low && high == other.high
           && showing == other.showing && zoom == other.zoom && scrollOffset == other.scrollOffset
           && velocityScale == other.velocityScale && sequenceLength == other.sequenceLength;
}

namespace PianoRollLayer
{
    bool isBlackKey (int noteNumber) noexcept
    {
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
        const auto scaled = (double) velocity * (double) velocityFactor;
        const auto v = std::isfinite (scaled) ? juce::jlimit (0.0, 127.0, std::round (scaled)) : 0.0;
        return juce::Colour (quietNoteColour).interpolatedWith (juce::Colour (loudNoteColour), (float) (v / 127.0));
    }

    void paintBackground (juce::Graphics& g, const PianoRollLayerView& view)
    {
        g.fillAll (juce::Colour (backgroundColour));
        g.setColour (juce::Colour (outlineColour));
        g.drawRect (juce::Rectangle<int> (view.width, view.height), 1);
    }

    void paintLanes (juce::Graphics& g, const PianoRollLayerView& view)
    {
        const float rh = view.rowHeight();
        const int gutter = view.gutter();

        g.setColour (juce::Colour (blackLaneColour));

        for (int n = view.low; n <= view.high; ++n)
            if (isBlackKey (n))
                g.fillRect (juce::Rectangle<float> ((float) gutter, view.rowTop (n), (float) (view.width - gutter), rh));
    }

    std::pair<size_t, size_t> visibleBars (const PianoRollLayerView& view, const PianoRollNotes& notes)
    {
        const auto pps = view.pixelsPerSecond();

        if (! (pps > 0.0 && std::isfinite (pps)))
            return { 0, notes.bars().size() };

        // The margin covers the 2-pixel minimum width and the rounding of far-off positions.
        const auto scroll = (double) view.scrollOffset;
        const auto margin = cullMarginPixels / pps + 1.0e-5 * (notes.largestTime() + std::abs (scroll));
        return notes.drawnRange (scroll - margin, scroll + (view.width - view.gutter()) / pps + margin);
    }

    bool paintNotes (juce::Graphics& g, const PianoRollLayerView& view, const PianoRollNotes& notes, bool visibleOnly, int onlyPitch, const std::atomic<bool>* cancel)
    {
        const int width = view.width;
        const int gutter = view.gutter();
        const auto pps = view.pixelsPerSecond();
        const float rh = view.rowHeight();
        const auto& bars = notes.bars();
        const auto range = visibleOnly ? visibleBars (view, notes) : std::pair<size_t, size_t> { 0, bars.size() };

        for (auto i = range.first; i < range.second; ++i)
        {
            if (cancel != nullptr && (i - range.first) % barsBetweenCancelChecks == 0 && cancel->load (std::memory_order_relaxed))
                return false;

            const auto& note = bars[i];

            if (note.noteNumber < view.low || note.noteNumber > view.high || (onlyPitch >= 0 && note.noteNumber != onlyPitch))
                continue;

            auto x = (float) ((double) gutter + note.start * pps - (double) view.scrollOffset * pps);
            auto barWidth = std::max ((float) ((note.end - note.start) * pps), minBarWidth);

            if (x + barWidth < (float) gutter || x > (float) width)
                continue;

            if (x < (float) gutter)
            {
                barWidth = x + barWidth - (float) gutter;
                x = (float) gutter;

                if (barWidth < minBarWidth)
                    continue;
            }

            g.setColour (note.noteNumber == view.hoveredNote ? juce::Colours::white : noteColour (note.velocity, view.velocityScale));
            g.fillRoundedRectangle (x, view.rowTop (note.noteNumber) + 1.0f, barWidth, rh - 2.0f, 2.0f);
        }

        return true;
    }

    bool paint (juce::Graphics& g, const PianoRollLayerView& view, const PianoRollNotes& notes, const std::atomic<bool>* cancel)
    {
        paintBackground (g, view);
        paintLanes (g, view);
        return ! view.showing || paintNotes (g, view, notes, true, -1, cancel);
    }
} // namespace PianoRollLayer
} // namespace corvanta
