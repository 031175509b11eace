/*
 * Decides whether a catalogue record belongs to a library. The name must match, and the record's
 * path is tested against the library's folder only when another library shares that name. Both
 * paths are first brought to a normal form by their text alone, and the folder test then compares
 * bytes, so a path spelled with a doubled slash, "." or ".." is placed the same as its plain form.
 */
#include "catalogue/LibraryMembership.h"

#include <algorithm>

namespace corvanta
{
namespace
{
    // Cheap enough for every record of every filter pass: most paths need no change.
    bool needsNormalising (const juce::String& path)
    {
        const char* p = path.toRawUTF8();
        const auto length = path.getNumBytesAsUTF8();
        // A lone "/" is the root, not a trailing slash. Each look-ahead read below follows a '/'
        // or '.' byte, so it reaches at most the terminating zero byte.
        if (length > 1 && p[length - 1] == '/')
            return true;
        for (size_t i = 0; i < length; ++i)
        {
            if (p[i] != '/')
                continue;
            const char next = p[i + 1];
            if (next == '/')
                return true;
            if (next == '.')
            {
                const char after = p[i + 2];
                // A "." or ".." component, whether followed by '/' or ending the text;
                // "/a/.hidden" and "/a/..b" need no change.
                if (after == '/' || after == 0 || (after == '.' && (p[i + 3] == '/' || p[i + 3] == 0)))
                    return true;
            }
        }
        return false;
    }

    bool isInsideNormalFolder (const juce::String& path, const juce::String& folder)
    {
        if (folder.isEmpty() || ! path.startsWith (folder))
            return false;
        if (folder == "/")
            return path.length() > 1;
        // Look at the byte after the folder in place rather than building folder + "/".
        return path.toRawUTF8()[folder.getNumBytesAsUTF8()] == '/';
    }
} // namespace

juce::String normalisedPath (const juce::String& path)
{
    if (! path.startsWithChar ('/') || ! needsNormalising (path))
        return path;

    // By the text alone, without asking the file system: ".." takes back the component
    // before it, never above the root.
    juce::StringArray components;
    components.addTokens (path, "/", {});
    juce::StringArray kept;
    for (const auto& component : components)
    {
        if (component.isEmpty() || component == ".")
            continue;
        if (component == "..")
            kept.remove (kept.size() - 1);
        else
            kept.add (component);
    }
    return "/" + kept.joinIntoString ("/");
}

bool isInsideFolder (const juce::String& path, const juce::String& folder)
{
    return isInsideNormalFolder (normalisedPath (path), normalisedPath (folder));
}

bool libraryNameShared (const std::vector<Library>& libraries, const juce::String& name)
{
    return std::count_if (libraries.begin(), libraries.end(), [&] (const Library& library)
                          { return library.name == name; })
           > 1;
}

bool belongsToLibrary (const MIDIFileInfo& record, const Library& library, bool nameShared)
{
    // The name test comes first, so a library whose name is its own never pays for normalising
    // paths.
    if (record.libraryName != library.name)
        return false;
    return ! nameShared || isInsideFolder (record.fullPath, library.path);
}

bool belongsToLibrary (const MIDIFileInfo& record, const Library& library, const std::vector<Library>& libraries)
{
    return belongsToLibrary (record, library, libraryNameShared (libraries, library.name));
}
} // namespace corvanta
