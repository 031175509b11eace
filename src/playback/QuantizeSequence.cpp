#include "playback/QuantizeSequence.h"

#include "analysis/MatchedPairs.h"
#include "analysis/TempoMap.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace corvanta
{
namespace quantize
{
    namespace
    {
        using Holder = juce::MidiMessageSequence::MidiEventHolder;

        constexpr int defaultTicksPerQuarter = 480;

        bool earlier (const juce::MidiMessage& a, const juce::MidiMessage& b) noexcept
        {
            return a.getTimeStamp() < b.getTimeStamp();
        }

        // Sorting stably and appending in order puts each event after those of equal time,
        // as inserting them one by one would, without the search every insertion makes.
        juce::MidiMessageSequence sequenceInTimeOrder (std::vector<juce::MidiMessage>& messages)
        {
            std::stable_sort (messages.begin(), messages.end(), earlier);
            juce::MidiMessageSequence sequence;
            for (auto& message : messages)
                sequence.addEvent (std::move (message));
            return sequence;
        }

        juce::MidiMessageSequence quantizeTrack (const juce::MidiMessageSequence& track, const TickSnapper& snapper)
        {
            // Each note-off takes the time its note-on's move gave it.
            std::unordered_map<const Holder*, double> noteOffTimes;
            std::vector<juce::MidiMessage> messages;
            messages.reserve ((size_t) track.getNumEvents());

            for (const auto* holder : track)
            {
                auto message = holder->message;
                const double x = message.getTimeStamp();

                if (message.isNoteOn())
                {
                    const double snapped = snapper.snap (x);
                    message.setTimeStamp (snapped);
                    if (const auto* noteOff = holder->noteOffObject)
                        noteOffTimes[noteOff] = snapped + juce::jmax (1.0, noteOff->message.getTimeStamp() - x);
                }
                else if (message.isNoteOff())
                {
                    const auto found = noteOffTimes.find (holder);
                    const double time = found != noteOffTimes.end() ? found->second : snapper.snap (x);
                    message.setTimeStamp (juce::jmax (0.0, time));
                }

                messages.push_back (std::move (message));
            }

            auto result = sequenceInTimeOrder (messages);
            matchedPairs::update (result);
            return result;
        }

        double firstSoundingNoteTick (const juce::MidiFile& file)
        {
            double first = std::numeric_limits<double>::max();
            for (int t = 0; t < file.getNumTracks(); ++t)
            {
                for (const auto* holder : *file.getTrack (t))
                {
                    if (holder->message.isNoteOn())
                    {
                        first = juce::jmin (first, holder->message.getTimeStamp());
                        break; // tracks are in time order
                    }
                }
            }
            return first == std::numeric_limits<double>::max() ? 0.0 : first;
        }
    } // namespace

    int ticksPerQuarter (const juce::MidiFile& file) noexcept
    {
        const int timeFormat = file.getTimeFormat();
        return timeFormat > 0 ? timeFormat : defaultTicksPerQuarter;
    }

    juce::MidiFile quantizeFile (const juce::MidiFile& fileInTicks, const QuantizeGrid& grid)
    {
        const int ppq = ticksPerQuarter (fileInTicks);
        const TickSnapper snapper (grid, (double) ppq);

        juce::MidiFile result;
        result.setTicksPerQuarterNote (ppq);
        for (int t = 0; t < fileInTicks.getNumTracks(); ++t)
            result.addTrack (quantizeTrack (*fileInTicks.getTrack (t), snapper));
        return result;
    }

    QuantizedPreview quantizeForPreview (const juce::MidiFile& fileInTicks, const QuantizeGrid& grid)
    {
        const auto quantized = quantizeFile (fileInTicks, grid);
        // A positive time format always gives a map.
        const auto tempoMap = TempoMap::build (quantized);

        std::vector<juce::MidiMessage> messages;
        for (int t = 0; t < quantized.getNumTracks(); ++t)
        {
            for (const auto* holder : *quantized.getTrack (t))
            {
                messages.push_back (holder->message);
                messages.back().setTimeStamp (tempoMap->toSeconds (holder->message.getTimeStamp()));
            }
        }

        QuantizedPreview preview;
        preview.sequence = sequenceInTimeOrder (messages);
        matchedPairs::update (preview.sequence);
        if (const int n = preview.sequence.getNumEvents(); n > 0)
            preview.lengthSeconds = preview.sequence.getEventTime (n - 1);
        preview.unsnappedFirstNoteSeconds = tempoMap->toSeconds (firstSoundingNoteTick (fileInTicks));
        return preview;
    }
} // namespace quantize
} // namespace corvanta
