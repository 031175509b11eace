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
        if (glyphs.size() != 1 || ! face.getOutlineForGlyph (glyphs.getFirst(), path))
            return {};
        return path.toString();
    }
} // namespace

FallbackTypeface::FallbackTypeface (const juce::String& name, const juce::String& style, std::vector<juce::Typeface::Ptr> facesToUse)
    : juce::Typeface (name, style)
    , faces (std::move (facesToUse))
{
    jassert (! faces.empty() && faces.front() != nullptr);

    for (auto& face : faces)
        missingGlyphShapes.push_back (face != nullptr ? glyphShape (*face, surelyMissing) : juce::String());
}

bool FallbackTypeface::hasRealGlyph (size_t face, juce::juce_wchar c)
{
    if (faces[face] == nullptr)
        return false;

    const auto shape = glyphShape (*faces[face], c);
    return shape.isNotEmpty() && shape != missingGlyphShapes[face];
}

size_t FallbackTypeface::faceFor (juce::juce_wchar c)
{
    if (c <= ' ' || juce::CharacterFunctions::isWhitespace (c))
        return 0;

    const juce::ScopedLock sl (cacheLock);

    if (auto found = faceCache.find (c); found != faceCache.end())
        return found->second;

    size_t chosen = 0;
    for (size_t i = 0; i < faces.size(); ++i)
    {
        if (hasRealGlyph (i, c))
        {
            chosen = i;
            break;
        }
    }

    faceCache[c] = chosen;
    return chosen;
}

bool FallbackTypeface::covers (juce::juce_wchar c)
{
    if (c <= ' ' || juce::CharacterFunctions::isWhitespace (c))
        return true;
    const auto face = faceFor (c);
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
        width += faces[run.face]->getStringWidth (run.text);
    return width;
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    xOffsets.add (0.0f);
    float x = 0.0f;

    for (const auto& run : splitIntoRuns (text))
    {
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        faces[run.face]->getGlyphPositions (run.text, runGlyphs, runOffsets);

        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            jassert (runGlyphs[i] >= 0 && runGlyphs[i] < faceStride);
            glyphs.add ((int) run.face * faceStride + runGlyphs[i]);
            xOffsets.add (x + runOffsets[i + 1]);
        }

        if (! runOffsets.isEmpty())
            x += runOffsets.getLast();
    }
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const auto face = (size_t) (glyphNumber / faceStride);
    return glyphNumber >= 0 && face < faces.size()
           && faces[face]->getOutlineForGlyph (glyphNumber % faceStride, path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    const auto face = (size_t) (glyphNumber / faceStride);
    if (glyphNumber < 0 || face >= faces.size())
        return nullptr;
    return faces[face]->getEdgeTableForGlyph (glyphNumber % faceStride, transform, fontHeight);
}
} // namespace corvanta
