#pragma once

#include <juce_core/juce_core.h>

namespace corvanta::glyphs
{
/** The symbols the transport row and the top row show; the interface typeface has them all. */
inline juce::String play() { return juce::String::fromUTF8 ("\xe2\x96\xb6"); }
inline juce::String pause() { return juce::String::fromUTF8 ("\xe2\x8f\xb8"); }
inline juce::String previous() { return juce::String::fromUTF8 ("\xe2\x8f\xae"); }
inline juce::String next() { return juce::String::fromUTF8 ("\xe2\x8f\xad"); }
inline juce::String settings() { return juce::String::fromUTF8 ("\xe2\x9a\x99"); }
inline juce::String plusMinus() { return juce::String::fromUTF8 ("\xc2\xb1"); }
} // namespace corvanta::glyphs
