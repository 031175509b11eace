/*
 * Finds a system font for a single character through fontconfig. It builds a pattern asking for
 * that character, a scalable outline and the wanted weight, then walks fontconfig's sorted
 * candidates. The first candidate that has the character and that JUCE can load, by family name or
 * from its file, is returned. The deleter types let unique_ptr free the fontconfig objects on
 * every return path.
 */
#include "platform/SystemFontFallback.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace corvanta::SystemFontFallback
{
namespace
{
    struct PatternDeleter
    {
        void operator() (FcPattern* p) const { FcPatternDestroy (p); }
    };
    struct CharSetDeleter
    {
        void operator() (FcCharSet* c) const { FcCharSetDestroy (c); }
    };
    struct FontSetDeleter
    {
        void operator() (FcFontSet* s) const { FcFontSetDestroy (s); }
    };

    // Returns an empty String when the property is absent, so callers test isEmpty.
    juce::String stringOf (FcPattern* font, const char* object)
    {
        FcChar8* value = nullptr;
        if (FcPatternGetString (font, object, 0, &value) != FcResultMatch || value == nullptr)
            return {};
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (value));
    }

    // A font with no charset entry counts as lacking c.
    bool hasChar (FcPattern* font, juce::juce_wchar c)
    {
        FcCharSet* charSet = nullptr;
        return FcPatternGetCharSet (font, FC_CHARSET, 0, &charSet) == FcResultMatch
               && FcCharSetHasChar (charSet, (FcChar32) c);
    }
    // A font file is read whole into memory, so files over 64 MiB are skipped.
    static constexpr juce::int64 largestFontFile = 64 * 1024 * 1024;

    juce::Typeface::Ptr faceFromFile (FcPattern* font)
    {
        int index = 0;
        // Only the first face of a file can be loaded this way, because the whole file is handed
        // to JUCE. A candidate at index 1 or beyond is skipped, and a missing index counts as 0.
        if (FcPatternGetInteger (font, FC_INDEX, 0, &index) == FcResultMatch && index != 0)
            return nullptr;

        const juce::File file (stringOf (font, FC_FILE));
        // Needs an absolute path to an existing file no larger than the cap.
        if (! file.getFullPathName().startsWithChar ('/') || ! file.existsAsFile() || file.getSize() > largestFontFile)
            return nullptr;

        juce::MemoryBlock data;
        if (! file.loadFileAsData (data) || data.isEmpty())
            return nullptr;

        auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        // A face without a name counts as a failed load.
        return face != nullptr && face->getName().isNotEmpty() ? face : nullptr;
    }
} // namespace

juce::Typeface::Ptr findFaceFor (juce::juce_wchar c, bool bold)
{
    // Without an initialised fontconfig there is nothing to search.
    if (FcInit() != FcTrue)
        return nullptr;

    std::unique_ptr<FcPattern, PatternDeleter> pattern (FcPatternCreate());
    std::unique_ptr<FcCharSet, CharSetDeleter> wanted (FcCharSetCreate());
    if (pattern == nullptr || wanted == nullptr)
        return nullptr;

    FcCharSetAddChar (wanted.get(), (FcChar32) c);
    FcPatternAddCharSet (pattern.get(), FC_CHARSET, wanted.get());
    FcPatternAddBool (pattern.get(), FC_SCALABLE, FcTrue);
    FcPatternAddInteger (pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // Fills in the configured preferences and defaults, which fontconfig expects before sorting.
    FcConfigSubstitute (nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute (pattern.get());

    // The sorted list, because the single best match may ignore the character for the
    // family the user prefers.
    FcResult result = FcResultNoMatch;
    // With trim set, the list keeps only fonts that add coverage. Each candidate is still checked
    // for c below.
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts (FcFontSort (nullptr, pattern.get(), FcTrue, nullptr, &result));
    if (fonts == nullptr)
        return nullptr;

    for (int i = 0; i < fonts->nfont; ++i)
    {
        auto* font = fonts->fonts[i];
        if (! hasChar (font, c))
            continue;

        const auto family = stringOf (font, FC_FAMILY);
        if (family.isEmpty())
            continue;

        auto face = juce::Typeface::createSystemTypefaceFor (juce::Font (family, stringOf (font, FC_STYLE), 12.0f));
        // The name check rejects a different family that JUCE put in place of one it does not
        // list.
        if (face != nullptr && face->getName() == family)
            return face;

        // JUCE lists only .ttf, .otf, .pfb and .pcf files, not font collections (.ttc, as
        // most CJK fonts come): their first face is read from the file itself.
        if (auto fromFile = faceFromFile (font))
            return fromFile;
    }
    // No candidate both has c and could be loaded.
    return nullptr;
}
} // namespace corvanta::SystemFontFallback
