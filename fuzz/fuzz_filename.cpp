#include "analysis/FileNameKey.h"
#include "analysis/FileNameTags.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
void readName (const juce::String& name)
{
    (void) corvanta::extractKeyFromFilename (name);
    (void) corvanta::extractTagsFromFilename (name);
}

// Every byte as one character: always valid text, with all values from 1 to 255 as code points.
juce::String oneCharacterPerByte (const uint8_t* data, size_t size)
{
    std::vector<juce::juce_wchar> characters;
    characters.reserve (size + 1);
    for (size_t i = 0; i < size; ++i)
        if (data[i] != 0)
            characters.push_back ((juce::juce_wchar) data[i]);
    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);

    // A name read from disk keeps its bytes as they are, broken UTF-8 included.
    const auto asStored = juce::String::fromUTF8 (bytes, (int) size);
    readName (asStored);
    readName (oneCharacterPerByte (data, size));

    if (size > 0)
    {
        const auto wordLength = (int) (data[0] % 16);
        const auto rest = juce::String::fromUTF8 (bytes + 1, (int) size - 1);
        const auto word = juce::String::fromUTF8 (bytes + 1, juce::jmin (wordLength, (int) size - 1));
        (void) corvanta::containsWholeWord (rest, word);
    }
    return 0;
}
