#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvanta
{
/** A typeface that draws each character from the first of its faces that has a glyph for it,
    asking findFace for another face when none has.

    JUCE 7 on Linux has no glyph fallback of its own: a character missing from a face is drawn as
    that face's "missing glyph" box. Metrics (ascent, descent, point size) are the first face's;
    text that one face covers keeps that face's own spacing and kerning.
*/
class FallbackTypeface : public juce::Typeface
{
public:
    using FaceFinder = std::function<juce::Typeface::Ptr (juce::juce_wchar)>;

    /** faces must hold at least one typeface; the first is the main one. findFace, when set,
        is asked once per character that no face has so far, and the face it gives joins the
        list (at most maxFaces in all). */
    FallbackTypeface (const juce::String& typefaceName, const juce::String& typefaceStyle, std::vector<juce::Typeface::Ptr> faces, FaceFinder findFace = {});

    static constexpr size_t maxFaces = 32;

    /** The index of the face that draws c: the first with a real glyph for it, else 0. */
    size_t faceFor (juce::juce_wchar c);

    /** True when some face has a real glyph for c (blanks and control characters count as covered). */
    bool covers (juce::juce_wchar c);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;

private:
    // Glyph numbers carry their face in the bits above every Unicode code point.
    static constexpr int faceStride = 0x200000;

    struct Run
    {
        size_t face;
        juce::String text;
    };

    std::vector<Run> splitIntoRuns (const juce::String& text);
    bool hasRealGlyph (size_t face, juce::juce_wchar c);
    std::optional<size_t> addFoundFace (juce::juce_wchar c);
    juce::Typeface::Ptr faceAt (size_t index);

    FaceFinder findFace;
    std::vector<juce::Typeface::Ptr> faces; // capacity reserved up front: never reallocated
    std::vector<juce::String> missingGlyphShapes;
    std::unordered_map<juce::juce_wchar, size_t> faceCache;
    juce::CriticalSection cacheLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FallbackTypeface)
};
} // namespace corvanta
