#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** One catalogue record: a MIDI file, what its name says and what its notes gave.
    A plain value type that is copied freely; the field order is the store's. */
struct MIDIFileInfo
{
    juce::String fileName;
    juce::String fullPath;
    juce::String key;
    juce::String relativeKey;
    juce::String libraryName;
    double duration = 0.0;
    double durationBeats = 0.0;
    double bpm = 120.0;
    juce::int64 fileSize = 0;
    juce::String instrument { "---" };
    juce::String mood { "---" };
    juce::StringArray tags;
    bool analyzed = false;
    bool analyzing = false;
    bool favorite = false;
    bool containsChords = false;
    bool containsSingleNotes = false;
};
} // namespace corvanta
