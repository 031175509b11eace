#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvanta
{
/** Decodes PNG bytes into an ARGB image; an invalid Image for anything that is not a readable
    PNG of at most maxSide pixels a side. JUCE 7.0.5's own PNG reader crashes on a malformed
    file (its error handler returns into libpng), so images go through libpng's simplified
    reader here instead.
*/
juce::Image decodePng (const void* data, size_t size);

static constexpr juce::uint32 maxPngSide = 8192;
} // namespace corvanta
