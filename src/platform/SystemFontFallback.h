#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvanta
{
/** Installed fonts that can draw a character the interface's own faces lack, as fontconfig
    ranks them for the user's configuration. */
namespace SystemFontFallback
{
    /** A face of the first scalable installed font, in fontconfig's order, that has a glyph
        for c, in the given weight where the font has it; nullptr when no installed font has
        one or JUCE cannot open the face fontconfig names. */
    juce::Typeface::Ptr findFaceFor (juce::juce_wchar c, bool bold);
} // namespace SystemFontFallback
} // namespace corvanta
