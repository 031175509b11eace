#pragma once

#include "playback/PianoSynthLog.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace corvanta::test
{
/** Largest absolute sample of one channel, or of every channel when channel is -1. */
float peakOf (const juce::AudioBuffer<float>& buffer, int channel = -1);

/** True when no sample of any channel is NaN or infinite. */
bool allFinite (const juce::AudioBuffer<float>& buffer);

/** The fundamental of a periodic signal by the normalised difference function (a first
    dip below the threshold, refined by a parabola); 0 when none is found between minHz and
    maxHz. */
double estimateFundamentalHz (const float* samples, int numSamples, double sampleRate, double minHz = 50.0, double maxHz = 2000.0);

/** The text written to std::cerr while it lives, the piano's queued lines included (they are
    written out before the capture starts, ends or is read). */
class CerrCapture
{
public:
    CerrCapture()
        : previous ((PianoSynthLog::instance().flush(), std::cerr.rdbuf (captured.rdbuf()))) {}
    ~CerrCapture()
    {
        PianoSynthLog::instance().flush();
        std::cerr.rdbuf (previous);
    }

    std::string text() const
    {
        PianoSynthLog::instance().flush();
        return captured.str();
    }
    std::vector<std::string> lines() const;

private:
    std::ostringstream captured;
    std::streambuf* previous;
};

/** A MIDI buffer of raw three-byte messages, all at sample position 0. */
juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages);
} // namespace corvanta::test
