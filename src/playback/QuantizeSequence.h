#pragma once

#include "playback/QuantizeGrid.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvanta
{
namespace quantize
{
    /** The resolution a file is quantised at: its ticks per quarter note, or 480 for SMPTE
        timing and a time format of 0. */
    int ticksPerQuarter (const juce::MidiFile& file) noexcept;

    /** The file with every note-on moved onto the grid, times in ticks at ticksPerQuarter.
        fileInTicks is a file as JUCE's reader gives it, with its note-offs matched or not:
        notes are matched here as the reader matches them, keep their length in ticks (at
        least 1), and a note-off that ends no note-on is snapped on its own. Every other event
        keeps its time. */
    juce::MidiFile quantizeFile (const juce::MidiFile& fileInTicks, const QuantizeGrid& grid);

    /** A quantised file ready for previewing: all tracks merged, times in seconds from the
        file's own time 0 (the silence before the first note is kept). */
    struct QuantizedPreview
    {
        juce::MidiMessageSequence sequence;
        double lengthSeconds = 0.0; // the latest event's time; 0 when there is none
        double unsnappedFirstNoteSeconds = 0.0; // where the first sounding note stood before snapping
    };

    /** quantizeFile, then the tick times converted to seconds with the tempo events the file
        holds. */
    QuantizedPreview quantizeForPreview (const juce::MidiFile& fileInTicks, const QuantizeGrid& grid);
} // namespace quantize
} // namespace corvanta
