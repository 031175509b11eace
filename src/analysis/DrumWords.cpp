/*
 * Decides whether a file record reads as a drum pattern. It looks for any of a fixed list of drum
 * words, as whole words and ignoring case, first in each of the record's tags and then in its file
 * name. The first hit ends the search.
 */
#include "analysis/DrumWords.h"

#include "analysis/FileNameTags.h"

namespace corvanta
{
namespace
{
    const juce::StringArray& drumWords()
    {
        static const juce::StringArray words { "drum", "drums", "percussion", "perc", "kit", "hihat", "hi-hat", "snare", "kick", "cymbal", "tom", "toms", "beat", "rhythm", "hat", "clap", "crash", "ride", "rim", "rimshot", "shaker" };
        return words;
    }

    bool holdsDrumWord (const juce::String& text)
    {
        // The word list is all lower case, so lowering the text lets "Snare" or "KICK" match.
        const auto lower = text.toLowerCase();
        for (const auto& word : drumWords())
            if (containsWholeWord (lower, word))
                return true;
        return false;
    }
} // namespace

bool looksLikeDrumFile (const MIDIFileInfo& record)
{
    for (const auto& tag : record.tags)
        if (holdsDrumWord (tag))
            return true;

    return holdsDrumWord (record.fileName);
}
} // namespace corvanta
