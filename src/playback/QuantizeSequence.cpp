#include "playback/QuantizeSequence.h"

#include "analysis/MatchedPairs.h"
#include "analysis/NoteMatching.h"
#include "analysis/TempoMap.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace corvanta
{
namespace quantize
{
    namespace
    {
        constexpr int defaultTicksPerQuarter = 480;

        std::vector<juce::MidiMessage> messagesOf (const juce::MidiMessageSequence& track)
        {
            std::vector<juce::MidiMessage> messages;
            messages.reserve ((size_t) track.getNumEvents());
            for (const auto* holder : track)
                messages.push_back (holder->message);
            return messages;
        }

        // Puts events in time order, each after those of equal time, as inserting them one
        // by one would; sorting indices, without the search every insertion makes.
        std::vector<juce::MidiMessage> inTimeOrder (std::vector<juce::MidiMessage>&& messages)
        {
            if (std::is_sorted (messages.begin(), messages.end(), [] (const auto& a, const auto& b)
                                { return a.getTimeStamp() < b.getTimeStamp(); }))
                return std::move (messages);

            std::vector<int> order (messages.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = (int) i;
            std::stable_sort (order.begin(), order.end(), [&messages] (int a, int b)
                              { return messages[(size_t) a].getTimeStamp() < messages[(size_t) b].getTimeStamp(); });

            std::vector<juce::MidiMessage> sorted;
            sorted.reserve (messages.size());
            for (int i : order)
                sorted.push_back (std::move (messages[(size_t) i]));
            return sorted;
        }

        // One track of the file, as read, with every note-on on the grid; in time order with
        // the note-offs its matching adds.
        std::vector<juce::MidiMessage> quantizeTrack (const juce::MidiMessageSequence& track, const TickSnapper& snapper)
        {
            // The reader's links: every note-on and the note-off that ends it.
            auto read = matchNotes (messagesOf (track));
            auto& events = read.events;

            // Each note-off takes the time its note-on's move gave it; a note-off always comes
            // after its note-on.
            constexpr double none = -1.0;
            std::vector<double> noteOffTimes (events.size(), none);

            for (size_t i = 0; i < events.size(); ++i)
            {
                auto& message = events[i];
                const double x = message.getTimeStamp();

                if (message.isNoteOn())
                {
                    const double snapped = snapper.snap (x);
                    message.setTimeStamp (snapped);
                    if (const int off = read.noteOffOf[i]; off >= 0)
                        noteOffTimes[(size_t) off] = snapped + juce::jmax (1.0, events[(size_t) off].getTimeStamp() - x);
                }
                else if (message.isNoteOff())
                {
                    const double time = noteOffTimes[i] != none ? noteOffTimes[i] : snapper.snap (x);
                    message.setTimeStamp (juce::jmax (0.0, time));
                }
            }

            // Matched for the note-offs that notes struck again need; the links themselves are
            // made again where the events become a sequence.
            return matchNotes (inTimeOrder (std::move (events))).events;
        }

        using Tracks = std::vector<std::vector<juce::MidiMessage>>;

        Tracks quantizeTracks (const juce::MidiFile& fileInTicks, const QuantizeGrid& grid)
        {
            const TickSnapper snapper (grid, (double) ticksPerQuarter (fileInTicks));
            Tracks tracks;
            tracks.reserve ((size_t) fileInTicks.getNumTracks());
            for (int t = 0; t < fileInTicks.getNumTracks(); ++t)
                tracks.push_back (quantizeTrack (*fileInTicks.getTrack (t), snapper));
            return tracks;
        }

        // Tempo and time signature events keep their ticks, so the tempo map of the quantised
        // file is that of the file as read, at the quantising resolution. The map gathers its
        // events track after track and sorts them once, stably, as JUCE's conversion orders
        // them.
        TempoMap tempoMapAtResolution (const juce::MidiFile& fileInTicks)
        {
            // A positive time format always gives a map.
            if (fileInTicks.getTimeFormat() > 0)
                return *TempoMap::build (fileInTicks);

            // Without ticks per quarter note of its own, the file's map events go into one of
            // the quantising resolution, in the order they were read. A chunk ends where time
            // goes back, so every event is appended, never searched into place, and its size
            // bounds the copy the file makes of it.
            constexpr int chunkSize = 1 << 16;
            juce::MidiFile tempoFile;
            tempoFile.setTicksPerQuarterNote (ticksPerQuarter (fileInTicks));
            juce::MidiMessageSequence chunk;
            const auto addChunk = [&tempoFile, &chunk]
            {
                if (chunk.getNumEvents() > 0)
                    tempoFile.addTrack (chunk);
                chunk.clear();
            };

            for (int t = 0; t < fileInTicks.getNumTracks(); ++t)
            {
                for (const auto* holder : *fileInTicks.getTrack (t))
                {
                    const auto& message = holder->message;
                    if (! message.isTempoMetaEvent() && ! message.isTimeSignatureMetaEvent())
                        continue;
                    if (chunk.getNumEvents() == chunkSize || (chunk.getNumEvents() > 0 && message.getTimeStamp() < chunk.getEndTime()))
                        addChunk();
                    chunk.addEvent (message);
                }
            }
            addChunk();
            return *TempoMap::build (tempoFile);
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

        juce::MidiMessageSequence toSequence (const std::vector<juce::MidiMessage>& events)
        {
            matchedPairs::Builder builder;
            for (const auto& event : events)
                builder.add (event);
            return builder.take();
        }

        // Every track's events in one sequence, in time order, equal times in track order (the
        // tracks added one after the other into a sequence that keeps its order), matched
        // across the tracks. Each track is in time order already, so merging their heads does
        // it in n log k; a track is let go as soon as it is used up.
        juce::MidiMessageSequence mergeTracks (Tracks& tracks)
        {
            struct Head
            {
                double time;
                size_t track, index;
            };
            const auto later = [] (const Head& a, const Head& b)
            { return a.time != b.time ? a.time > b.time : a.track > b.track; };

            std::vector<Head> heads;
            for (size_t t = 0; t < tracks.size(); ++t)
                if (! tracks[t].empty())
                    heads.push_back ({ tracks[t].front().getTimeStamp(), t, 0 });
            std::make_heap (heads.begin(), heads.end(), later);

            matchedPairs::Builder builder;
            while (! heads.empty())
            {
                std::pop_heap (heads.begin(), heads.end(), later);
                auto& head = heads.back();
                auto& events = tracks[head.track];
                builder.add (events[head.index]);

                if (++head.index < events.size())
                {
                    head.time = events[head.index].getTimeStamp();
                    std::push_heap (heads.begin(), heads.end(), later);
                }
                else
                {
                    std::vector<juce::MidiMessage>().swap (events);
                    heads.pop_back();
                }
            }
            return builder.take();
        }
    } // namespace

    int ticksPerQuarter (const juce::MidiFile& file) noexcept
    {
        const int timeFormat = file.getTimeFormat();
        return timeFormat > 0 ? timeFormat : defaultTicksPerQuarter;
    }

    juce::MidiFile quantizeFile (const juce::MidiFile& fileInTicks, const QuantizeGrid& grid)
    {
        juce::MidiFile result;
        result.setTicksPerQuarterNote (ticksPerQuarter (fileInTicks));
        for (auto& track : quantizeTracks (fileInTicks, grid))
            result.addTrack (toSequence (track));
        return result;
    }

    QuantizedPreview quantizeForPreview (const juce::MidiFile& fileInTicks, const QuantizeGrid& grid)
    {
        auto tracks = quantizeTracks (fileInTicks, grid);
        const auto tempoMap = tempoMapAtResolution (fileInTicks);

        // The tempo map rises with the ticks, so every track stays in time order.
        for (auto& track : tracks)
            for (auto& event : track)
                event.setTimeStamp (tempoMap.toSeconds (event.getTimeStamp()));

        QuantizedPreview preview;
        // Matched once more, now across the tracks.
        preview.sequence = mergeTracks (tracks);
        if (const int n = preview.sequence.getNumEvents(); n > 0)
            preview.lengthSeconds = preview.sequence.getEventTime (n - 1);
        preview.unsnappedFirstNoteSeconds = tempoMap.toSeconds (firstSoundingNoteTick (fileInTicks));
        return preview;
    }
} // namespace quantize
} // namespace corvanta
