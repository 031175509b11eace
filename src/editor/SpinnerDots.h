#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvanta
{
/** The eight-dot "work pending" spinner of the library and file lists. Dot k sits at
    k x 45 degrees clockwise from the right of the centre; the dot at the phase is opaque
    and each dot before it is 0.12 fainter, so the bright dot runs clockwise as the
    editor's timer advances the phase. */
namespace SpinnerDots
{
    static constexpr int numDots = 8;
    static constexpr juce::uint32 dotColour = 0xff00cc88;

    /** The alpha byte of dot k at this phase; any phase is taken modulo 8. */
    juce::uint8 dotAlpha (int phase, int dot);

    /** Centre of dot k on a circle of radius around centre. */
    juce::Point<float> dotCentre (juce::Point<float> centre, float radius, int dot);

    /** Draws the eight dots as filled circles of this diameter. */
    void draw (juce::Graphics& g, juce::Point<float> centre, float radius, float diameter, int phase);
} // namespace SpinnerDots
} // namespace corvanta
