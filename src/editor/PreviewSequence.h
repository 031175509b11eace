#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace corvanta
{
/** A MIDI file made ready for previewing: every track merged into one sequence in seconds,
    the silence before the first sounding note removed. */
struct PreviewSequence
{
    juce::MidiFile file;
    juce::MidiMessageSequence sequence;
    double bpm = 120.0;
    double lengthSeconds = 1.0;
};

/** Reads a file for previewing. Empty when the file is missing, is a folder or cannot be
    opened; a file that opens but does not parse gives an empty sequence of 1 second at
    120 BPM. */
std::optional<PreviewSequence> readPreviewSequence (const juce::File& file);

/** The tempo of a file: each track's first positive tempo event, the last track that has
    one winning; 120 when none has one. */
double firstTempoOfTracks (const juce::MidiFile& file);
} // namespace corvanta
