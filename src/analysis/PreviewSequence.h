#pragma once

#include "analysis/MidiTempo.h"

#include <optional>

namespace corvanta
{
/** A MIDI file made ready for previewing: every track merged into one sequence in seconds,
    the silence before the first sounding note removed. */
struct PreviewSequence
{
    juce::MidiMessageSequence sequence;
    double bpm = midiTempo::defaultBpm;
    double lengthSeconds = 1.0;
};

/** Reads a file for previewing, with the analysis's reader and tempo rule. Empty when the
    file is missing, is no regular file or cannot be opened; a file that opens but does not
    parse, or is refused for its size or its events, gives an empty sequence of 1 second at the
    default tempo. A refusal writes its diagnostic line to standard error. */
std::optional<PreviewSequence> readPreviewSequence (const juce::File& file);
} // namespace corvanta
