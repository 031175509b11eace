/*
 * Helpers for the playback tests. They measure the peak of a buffer, check that every sample is
 * finite, estimate the pitch of a one-channel signal with a normalised difference function, split
 * captured standard error into lines, and build a MIDI buffer whose messages all sit at position
 * 0. None of them keeps state between calls. The exception is CerrCapture::lines, which goes
 * through text(), so the piano's queued log lines are flushed before the text is split.
 */
#include "AudioProbe.h"

#include <cmath>

namespace corvanta::test
{
float peakOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    // A negative channel takes every channel. A channel past the last one matches none, so the
    // result stays 0, as it does for an empty buffer.
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (channel < 0 || c == channel)
            peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return peak;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

double estimateFundamentalHz (const float* samples, int numSamples, double sampleRate, double minHz, double maxHz)
{
    // Worked example at 44100 Hz with the defaults 50 to 2000 Hz: minLag is 22 and maxLag is 882.
    // Any signal shorter than 884 samples gives a window of zero or less and returns 0. The floor
    // of 2 keeps lag - 1 at index 1 or above when the parabola is fitted.
    const int minLag = std::max (2, (int) std::floor (sampleRate / maxHz));
    const int maxLag = (int) std::ceil (sampleRate / minHz);
    // Every lag sums over the same window, so the sums can be compared. The extra sample leaves
    // room for lag maxLag + 1, which is the right neighbour of the parabola at maxLag.
    const int window = numSamples - maxLag - 1;
    if (window <= 0 || minLag >= maxLag)
        return 0.0;

    std::vector<double> difference ((size_t) maxLag + 2, 0.0);
    for (int lag = 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
        {
            const double d = (double) samples[i] - (double) samples[i + lag];
            sum += d * d;
        }
        difference[(size_t) lag] = sum;
    }

    // Cumulative mean normalisation: the first lag that dips well below the mean is the period.
    std::vector<double> normalised (difference.size(), 1.0);
    double running = 0.0;
    for (size_t lag = 1; lag < difference.size(); ++lag)
    {
        running += difference[lag];
        // Each difference is divided by the mean of the differences up to that lag. A silent
        // signal keeps every value at 1.0, so it never crosses the threshold.
        normalised[lag] = running > 0.0 ? difference[lag] * (double) lag / running : 1.0;
    }

    constexpr double threshold = 0.2;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        if (normalised[(size_t) lag] < threshold)
        {
            // The walk continues down to the bottom of the dip instead of stopping where it first
            // crosses the threshold.
            while (lag + 1 <= maxLag && normalised[(size_t) lag + 1] < normalised[(size_t) lag])
                ++lag;

            const double a = normalised[(size_t) lag - 1], b = normalised[(size_t) lag], c = normalised[(size_t) lag + 1];
            const double denominator = a - 2.0 * b + c;
            // For example, a = 0.3, b = 0.1 and c = 0.2 give a denominator of 0.3 and a shift of
            // 0.167, so lag 100 at 44100 Hz becomes about 440.3 Hz. Three points on a straight
            // line keep the integer lag.
            const double shift = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
            return sampleRate / ((double) lag + shift);
        }
    }
    return 0.0;
}

std::vector<std::string> CerrCapture::lines() const
{
    std::vector<std::string> result;
    std::istringstream in (text());
    // getline drops each newline, so trailing text ends the vector without an empty last entry,
    // and an empty capture gives no lines.
    for (std::string line; std::getline (in, line);)
        result.push_back (line);
    return result;
}

juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    for (const auto& message : messages)
        midi.addEvent (message, 0);
    return midi;
}
} // namespace corvanta::test
