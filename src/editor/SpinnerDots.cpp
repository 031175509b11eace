/*
 * Places each dot on a circle and fades it by how far it lies behind the phase; draw paints all
 * eight that way.
 */
#include "editor/SpinnerDots.h"

#include <cmath>

namespace corvanta::SpinnerDots
{
juce::uint8 dotAlpha (int phase, int dot)
{
    // The double modulo keeps behind within 0..7 when phase is less than dot. For example, phase 1
    // and dot 3 give (-2 % 8 + 8) % 8 = 6.
    const int behind = ((phase - dot) % numDots + numDots) % numDots;
    // With behind at 7, alpha is 1 - 0.84 = 0.16, which rounds to a byte of 41, so even the
    // faintest dot stays visible.
    const auto alpha = 1.0f - 0.12f * (float) behind;
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f));
}

juce::Point<float> dotCentre (juce::Point<float> centre, float radius, int dot)
{
    const auto angle = juce::degreesToRadians ((float) dot * 45.0f);
    return { centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle) };
}

void draw (juce::Graphics& g, juce::Point<float> centre, float radius, float diameter, int phase)
{
    const auto half = diameter * 0.5f;
    for (int dot = 0; dot < numDots; ++dot)
    {
        const auto at = dotCentre (centre, radius, dot);
        g.setColour (juce::Colour (dotColour).withAlpha (dotAlpha (phase, dot)));
        g.fillEllipse (at.x - half, at.y - half, diameter, diameter);
    }
}
} // namespace corvanta::SpinnerDots
