#include "catalogue/StoreFiles.h"

#include <cstdio>

namespace corvanta::StoreFiles
{
namespace
{
    /** The stores nest four levels deep; JUCE's parser recurses once per level, so a file of
        a million brackets would exhaust the stack. */
    constexpr int maxNesting = 64;

    bool nestingWithinLimit (const juce::String& text)
    {
        int depth = 0;
        bool inString = false;
        bool escaped = false;

        for (auto* p = text.toRawUTF8(); *p != 0; ++p)
        {
            const char c = *p;
            if (inString)
            {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = false;
                continue;
            }

            if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
            {
                if (++depth > maxNesting)
                    return false;
            }
            else if (c == ']' || c == '}')
                --depth;
        }
        return true;
    }
} // namespace

bool replaceWithStream (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeText)
{
    if (target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // Unbuffered, so every write's outcome is known before the rename; like JUCE's own
        // replaceWithText, no fsync (it would cost more than the whole save).
        juce::FileOutputStream out (temporary.getFile(), 0);
        if (out.failedToOpen())
            return false;
        if (! writeText (out) || out.getStatus().failed())
            return false;
    }

    // rename() swaps the file in one step: a crash leaves either the old or the new store.
    const auto from = temporary.getFile().getFullPathName();
    const auto to = target.getFullPathName();
    return std::rename (from.toRawUTF8(), to.toRawUTF8()) == 0;
}

bool replaceWithText (const juce::File& target, const std::string& text)
{
    return replaceWithStream (target, [&text] (juce::OutputStream& out)
                              { return text.empty() || out.write (text.data(), text.size()); });
}

juce::String readText (const juce::File& file)
{
    // A 100,000-record cache is about 60 MB; a store of gigabytes is not one of ours, and
    // reading it whole could exhaust memory.
    static constexpr juce::int64 maxStoreBytes = (juce::int64) 1 << 30;

    if (! file.existsAsFile() || file.getSize() > maxStoreBytes)
        return {};

    // One read of the known size: JUCE's loadFileAsString grows its buffer as it goes.
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        return {};
    return juce::String::createStringFromData (block.getData(), (int) block.getSize());
}

juce::var readJson (const juce::File& file)
{
    const auto text = readText (file);
    if (text.isEmpty())
        return {};
    if (! nestingWithinLimit (text))
        return {};

    juce::var result;
    if (juce::JSON::parse (text, result).failed())
        return {};
    return result;
}

juce::StringArray readLines (const juce::File& file)
{
    juce::StringArray lines;
    lines.addLines (readText (file));
    return lines;
}

std::string joinLines (const juce::StringArray& lines)
{
    std::string text;
    for (auto& line : lines)
    {
        text += line.toStdString();
        text += "\r\n";
    }
    return text;
}
} // namespace corvanta::StoreFiles
