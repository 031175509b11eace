/*
 * Splits text into runs of characters that share a face, then forwards width, positions and
 * outlines to each run's face. For each character, the face is picked by comparing the face's
 * outline for that character with its missing-glyph outline. Choices are cached per character
 * under a lock. Glyph numbers encode face index times faceStride plus the face's own glyph number.
 */
#include "platform/FallbackTypeface.h"

namespace corvanta
{
namespace
{
    // A private-use code point no font we pick has a glyph for: its shape is the face's
    // "missing glyph" box.
    constexpr juce::juce_wchar surelyMissing = 0x10fffd;

    juce::String glyphShape (juce::Typeface& face, juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

        juce::Path path;
        // Returns empty when the character maps to anything but one glyph, or when the face gives
        // no outline; callers count that as no real glyph.
        if (glyphs.size() != 1 || ! face.getOutlineForGlyph (glyphs.getFirst(), path))
            return {};
        return path.toString();
    }
} // namespace

FallbackTypeface::FallbackTypeface (const juce::String& typefaceName, const juce::String& typefaceStyle, std::vector<juce::Typeface::Ptr> facesToUse, FaceFinder finder)
    : juce::Typeface (typefaceName, typefaceStyle)
    , findFace (std::move (finder))
{
    jassert (! facesToUse.empty() && facesToUse.front() != nullptr);
    faces = std::move (facesToUse);
    // addFoundFace stops adding faces once size reaches capacity, so this reserve sets the cap on
    // faces found later.
    faces.reserve (std::max (maxFaces, faces.size()));

    for (auto& face : faces)
        missingGlyphShapes.push_back (face != nullptr ? glyphShape (*face, surelyMissing) : juce::String());
}

bool FallbackTypeface::hasRealGlyph (size_t face, juce::juce_wchar c)
{
    if (faces[face] == nullptr)
        return false;

    const auto shape = glyphShape (*faces[face], c);
    // A real glyph is one whose outline differs from the face's missing-glyph outline.
    return shape.isNotEmpty() && shape != missingGlyphShapes[face];
}

size_t FallbackTypeface::faceFor (juce::juce_wchar c)
{
    // Spaces and control characters always go to the main face and skip both the cache and the
    // search.
    if (c <= ' ' || juce::CharacterFunctions::isWhitespace (c))
        return 0;

    const juce::ScopedLock sl (cacheLock);

    if (auto found = faceCache.find (c); found != faceCache.end())
        return found->second;

    std::optional<size_t> chosen;
    for (size_t i = 0; i < faces.size() && ! chosen.has_value(); ++i)
        if (hasRealGlyph (i, c))
            chosen = i;

    if (! chosen.has_value())
        chosen = addFoundFace (c);

    // When no face is found, 0 is cached, so the main face's missing box is drawn and the finder
    // is not asked about c again.
    faceCache[c] = chosen.value_or (0);
    return faceCache[c];
}

std::optional<size_t> FallbackTypeface::addFoundFace (juce::juce_wchar c)
{
    if (findFace == nullptr || faces.size() >= faces.capacity())
        return std::nullopt;

    auto face = findFace (c);
    if (face == nullptr)
        return std::nullopt;

    const auto shape = glyphShape (*face, c);
    const auto missingShape = glyphShape (*face, surelyMissing);
    // A found face is kept only if it passes the same outline test that hasRealGlyph uses.
    if (shape.isEmpty() || shape == missingShape)
        return std::nullopt;

    faces.push_back (face);
    missingGlyphShapes.push_back (missingShape);
    return faces.size() - 1;
}

juce::Typeface::Ptr FallbackTypeface::faceAt (size_t index)
{
    const juce::ScopedLock sl (cacheLock);
    return index < faces.size() ? faces[index] : nullptr;
}

bool FallbackTypeface::covers (juce::juce_wchar c)
{
    if (c <= ' ' || juce::CharacterFunctions::isWhitespace (c))
        return true;
    const auto face = faceFor (c);
    // Face 0 is also what uncovered characters get, so for face 0 the glyph is checked again.
    return face != 0 || hasRealGlyph (0, c);
}

std::vector<FallbackTypeface::Run> FallbackTypeface::splitIntoRuns (const juce::String& text)
{
    std::vector<Run> runs;

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        const auto face = faceFor (c);

        if (runs.empty() || runs.back().face != face)
            runs.push_back ({ face, {} });

        runs.back().text += juce::String::charToString (c);
    }

    return runs;
}

float FallbackTypeface::getAscent() const { return faces.front()->getAscent(); }
float FallbackTypeface::getDescent() const { return faces.front()->getDescent(); }
float FallbackTypeface::getHeightToPointsFactor() const { return faces.front()->getHeightToPointsFactor(); }

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    float width = 0.0f;
    for (const auto& run : splitIntoRuns (text))
        width += faceAt (run.face)->getStringWidth (run.text);
    return width;
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    // JUCE's offsets list has one more entry than the glyph list. Each run's offsets after its
    // leading 0 are shifted by the width of the runs before it.
    xOffsets.add (0.0f);
    float x = 0.0f;

    for (const auto& run : splitIntoRuns (text))
    {
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        faceAt (run.face)->getGlyphPositions (run.text, runGlyphs, runOffsets);

        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            jassert (runGlyphs[i] >= 0 && runGlyphs[i] < faceStride);
            // For example, glyph 5 of face 2 becomes 2 * 0x200000 + 5. getOutlineForGlyph gets
            // face 2 back by division and glyph 5 by remainder.
            glyphs.add ((int) run.face * faceStride + runGlyphs[i]);
            xOffsets.add (x + runOffsets[i + 1]);
        }

        if (! runOffsets.isEmpty())
            x += runOffsets.getLast();
    }
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    if (glyphNumber < 0)
        return false;
    const auto face = faceAt ((size_t) (glyphNumber / faceStride));
    return face != nullptr && face->getOutlineForGlyph (glyphNumber % faceStride, path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    if (glyphNumber < 0)
        return nullptr;
    const auto face = faceAt ((size_t) (glyphNumber / faceStride));
    return face != nullptr ? face->getEdgeTableForGlyph (glyphNumber % faceStride, transform, fontHeight) : nullptr;
}
} // namespace corvanta
