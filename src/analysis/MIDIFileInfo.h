#pragma once

#include "analysis/MidiTempo.h"

namespace corvanta
{
/** One catalogue record: a MIDI file, what its name says and what its notes gave.
    A plain value type that is copied freely; the field order is the store's. */
struct MIDIFileInfo
{
    /** What the key, instrument and mood hold when nothing was found for them. */
    static constexpr const char* noneText = "---";

    juce::String fileName;
    juce::String fullPath;
    juce::String key;
    juce::String relativeKey;
    juce::String libraryName;
    double duration = 0.0;
    double durationBeats = 0.0;
    double bpm = midiTempo::defaultBpm;
    juce::int64 fileSize = 0;
    juce::String instrument { noneText };
    juce::String mood { noneText };
    juce::StringArray tags;
    bool analyzed = false;
    bool analyzing = false;
    bool favorite = false;
    bool containsChords = false;
    bool containsSingleNotes = false;
};
} // namespace corvanta
