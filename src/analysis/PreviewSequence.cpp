#include "analysis/PreviewSequence.h"

#include "analysis/MidiFileReader.h"
#include "analysis/MidiTempo.h"

#include <algorithm>
#include <vector>

namespace corvanta
{
std::optional<PreviewSequence> readPreviewSequence (const juce::File& file)
{
    const auto stream = midiFileReader::openRegularFile (file);
    if (stream == nullptr)
        return std::nullopt;

    // A file that does not parse is previewed as an empty one.
    PreviewSequence preview;
    midiFileReader::read (*stream, preview.file, true);
    preview.file.convertTimestampTicksToSeconds();
    preview.bpm = midiTempo::fileBpm (preview.file);

    // Gathering every track and sorting once, stably, puts equal times in track order, as
    // inserting each event after those of equal time would, without the quadratic cost a
    // file of thousands of tracks would bring.
    std::vector<juce::MidiMessage> merged;
    for (int t = 0; t < preview.file.getNumTracks(); ++t)
        for (const auto* event : *preview.file.getTrack (t))
            merged.push_back (event->message);
    std::stable_sort (merged.begin(), merged.end(), [] (const auto& a, const auto& b)
                      { return a.getTimeStamp() < b.getTimeStamp(); });

    auto& sequence = preview.sequence;
    for (const auto& message : merged)
        sequence.addEvent (message);
    sequence.updateMatchedPairs();

    double firstNote = 0.0;
    for (const auto* event : sequence)
    {
        if (event->message.isNoteOn())
        {
            firstNote = event->message.getTimeStamp();
            break;
        }
    }

    double length = 0.0;
    for (auto* event : sequence)
    {
        if (firstNote > 0.0)
            event->message.setTimeStamp (juce::jmax (0.0, event->message.getTimeStamp() - firstNote));
        length = juce::jmax (length, event->message.getTimeStamp());
    }
    preview.lengthSeconds = length > 0.0 ? length : 1.0;
    return preview;
}
} // namespace corvanta
