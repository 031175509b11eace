#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>

namespace corvanta::test
{
inline constexpr const char* storeNames[] = { "libraries.json", "filecache.json", "uistate.json", "favorites.txt", "recently_played.txt" };

/** The bytes of the five stores of a user with one library, "Pack", of two analysed files
    (Loop000.mid and Loop001.mid in pack, tempo 97.5), the second starred, both recently
    played, the search text "bass". */
inline std::map<juce::String, std::string> userStoreBytes (const juce::File& pack)
{
    const auto first = pack.getChildFile ("Loop000.mid").getFullPathName();
    const auto second = pack.getChildFile ("Loop001.mid").getFullPathName();
    const auto record = [] (const juce::String& path)
    {
        return "{\"fullPath\": \"" + path + "\", \"fileName\": \"" + juce::File (path).getFileName()
               + "\", \"libraryName\": \"Pack\", \"analyzed\": true, \"bpm\": 97.5}";
    };

    std::map<juce::String, std::string> bytes;
    bytes["libraries.json"] = ("{\"libraries\": [{\"name\": \"Pack\", \"path\": \"" + pack.getFullPathName() + "\", \"enabled\": true}]}").toStdString();
    bytes["filecache.json"] = ("{\"files\": [" + record (first) + ", " + record (second) + "], \"cacheVersion\": 4}").toStdString();
    bytes["uistate.json"] = "{\"selectedLibraryIndex\": 1, \"searchText\": \"bass\"}";
    bytes["favorites.txt"] = (second + "\r\n").toStdString();
    bytes["recently_played.txt"] = (second + "\r\n" + first + "\r\n").toStdString();
    return bytes;
}
} // namespace corvanta::test
