#include "analysis/PreviewSequence.h"

#include "analysis/CompactMidiFile.h"
#include "analysis/DiagnosticStream.h"
#include "analysis/MatchedPairs.h"
#include "analysis/MidiFileReader.h"
#include "analysis/MidiTempo.h"
#include "analysis/TempoMap.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace corvanta
{
namespace
{
    using Events = std::vector<juce::uint32>;

    size_t noteKey (const juce::uint8* raw) noexcept
    {
        return (size_t) (raw[0] & 0x0f) * 256 + raw[1]; // as matchedPairs::keyOf
    }

    /** Every event of every track, track by track, with the note-offs JUCE's reader inserts
        when it pairs a track's notes (a note-on that follows an unended one of its key ends it
        first), as indices into the file's events; the inserted ones are appended to the file.
        trackEnds gets the end of each track's run. */
    Events eventsInTrackOrder (CompactMidiFile& file, std::vector<size_t>& trackEnds)
    {
        Events events;
        events.reserve (file.getEvents().size());
        matchedPairs::Pairing<bool> pairing; // only the insertions matter here
        const auto link = [] (bool, bool) {};

        for (int t = 0; t < file.getNumTracks(); ++t)
        {
            pairing.reset();
            for (auto i = file.trackBegin (t); i < file.trackEnd (t); ++i)
            {
                const auto* raw = file.data (file.getEvents()[i]);
                if (CompactMidiFile::isNoteOn (raw))
                {
                    const auto key = noteKey (raw);
                    if (pairing.needsNoteOffBefore (key))
                    {
                        auto noteOff = juce::MidiMessage::noteOff ((raw[0] & 0x0f) + 1, raw[1]);
                        noteOff.setTimeStamp (file.getEvents()[i].time);
                        events.push_back ((juce::uint32) file.append (noteOff));
                        pairing.insertedNoteOff (key, true, link);
                    }
                    pairing.noteOn (key, true);
                }
                else if (CompactMidiFile::isNoteOff (raw))
                {
                    pairing.noteOff (noteKey (raw), true, link);
                }
                events.push_back ((juce::uint32) i);
            }
            trackEnds.push_back (events.size());
        }

        return events;
    }

    /** The runs merged by time, equal times in run order: what a stable sort of the whole list
        gives, in O(n log runs) when every run is in time order. */
    Events mergedByTime (const std::vector<CompactMidiFile::Event>& file, Events events, const std::vector<size_t>& runEnds)
    {
        struct Cursor
        {
            size_t next, end, run;
        };

        const auto earlier = [&file] (juce::uint32 a, juce::uint32 b)
        { return file[a].time < file[b].time; };

        std::vector<Cursor> cursors;
        size_t begin = 0;
        for (size_t run = 0; run < runEnds.size(); ++run)
        {
            if (! std::is_sorted (events.begin() + (std::ptrdiff_t) begin, events.begin() + (std::ptrdiff_t) runEnds[run], earlier))
            {
                std::stable_sort (events.begin(), events.end(), earlier);
                return events;
            }
            if (begin < runEnds[run])
                cursors.push_back ({ begin, runEnds[run], run });
            begin = runEnds[run];
        }

        // A heap whose top is the cursor with the earliest event, the lower run on a tie.
        const auto later = [&events, &file] (const Cursor& a, const Cursor& b)
        {
            const double ta = file[events[a.next]].time, tb = file[events[b.next]].time;
            return tb < ta || (! (ta < tb) && b.run < a.run);
        };
        std::make_heap (cursors.begin(), cursors.end(), later);

        Events merged;
        merged.reserve (events.size());
        while (! cursors.empty())
        {
            std::pop_heap (cursors.begin(), cursors.end(), later);
            auto& cursor = cursors.back();
            merged.push_back (events[cursor.next]);
            if (++cursor.next == cursor.end)
                cursors.pop_back();
            else
                std::push_heap (cursors.begin(), cursors.end(), later);
        }
        return merged;
    }

    juce::MidiMessageSequence mergedSequence (CompactMidiFile& file)
    {
        // Merging the tracks by time, equal times in track order, gives what inserting each
        // event after those of equal time would, without the quadratic cost a file of
        // thousands of tracks would bring; the pairs are made as the events are added.
        std::vector<size_t> trackEnds;
        auto order = eventsInTrackOrder (file, trackEnds);
        order = mergedByTime (file.getEvents(), std::move (order), trackEnds);

        matchedPairs::Builder builder;
        for (const auto index : order)
            builder.add (file.message (index));
        return builder.take();
    }
} // namespace

std::optional<PreviewSequence> readPreviewSequence (const juce::File& file)
{
    // As JUCE's reader leaves it: a file that does not parse keeps the tracks read before the
    // fault. One whose times cannot be converted is previewed as an empty one.
    CompactMidiFile midi;
    const auto outcome = midiFileReader::readFile (file, midi);
    if (outcome == midiFileReader::Outcome::notOpened)
        return std::nullopt;

    PreviewSequence preview;
    if (midiFileReader::isRefusal (outcome))
        DiagnosticStream() << "[PREVIEW DEBUG] File: " << file.getFullPathName() << " not read: " << midiFileReader::refusalText (outcome) << std::endl;

    const auto tempoMap = TempoMap::build (midi);
    if (! tempoMap)
        return preview;

    for (auto& event : midi.getEvents())
        event.time = tempoMap->toSeconds (event.time);
    preview.bpm = midiTempo::fileBpm (midi);

    preview.sequence = mergedSequence (midi);
    midi.clear();

    double firstNote = 0.0;
    for (const auto* event : preview.sequence)
    {
        if (event->message.isNoteOn())
        {
            firstNote = event->message.getTimeStamp();
            break;
        }
    }

    double length = 0.0;
    for (auto* event : preview.sequence)
    {
        if (firstNote > 0.0)
            event->message.setTimeStamp (juce::jmax (0.0, event->message.getTimeStamp() - firstNote));
        length = juce::jmax (length, event->message.getTimeStamp());
    }
    preview.lengthSeconds = length > 0.0 ? length : 1.0;
    return preview;
}
} // namespace corvanta
