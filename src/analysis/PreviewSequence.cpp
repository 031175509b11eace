#include "analysis/PreviewSequence.h"

#include "analysis/DiagnosticStream.h"
#include "analysis/MatchedPairs.h"
#include "analysis/MidiFileReader.h"
#include "analysis/MidiTempo.h"
#include "analysis/TempoMap.h"

#include <algorithm>
#include <bitset>
#include <deque>
#include <iostream>
#include <vector>

namespace corvanta
{
namespace
{
    using Events = std::vector<const juce::MidiMessage*>;

    bool earlier (const juce::MidiMessage* a, const juce::MidiMessage* b) noexcept
    {
        return a->getTimeStamp() < b->getTimeStamp();
    }

    /** Every event of every track in seconds, track by track, with the note-offs JUCE's reader
        inserts when it pairs a track's notes (a note-on that follows an unended one of its key
        ends it first), as pointers into the file or into the inserted list. trackEnds gets the
        end of each track's run. */
    Events eventsInTrackOrder (const juce::MidiFile& file, std::deque<juce::MidiMessage>& inserted, std::vector<size_t>& trackEnds)
    {
        Events events;
        std::bitset<16 * 256> waiting;

        for (int t = 0; t < file.getNumTracks(); ++t)
        {
            waiting.reset();
            for (const auto* holder : *file.getTrack (t))
            {
                const auto& message = holder->message;
                if (message.isNoteOn())
                {
                    const auto key = matchedPairs::keyOf (message);
                    if (waiting[key])
                    {
                        inserted.push_back (juce::MidiMessage::noteOff (message.getChannel(), message.getNoteNumber()));
                        inserted.back().setTimeStamp (message.getTimeStamp());
                        events.push_back (&inserted.back());
                    }
                    waiting[key] = true;
                }
                else if (message.isNoteOff())
                {
                    waiting[matchedPairs::keyOf (message)] = false;
                }
                events.push_back (&message);
            }
            trackEnds.push_back (events.size());
        }

        return events;
    }

    /** The runs merged by time, equal times in run order: what a stable sort of the whole list
        gives, in O(n log runs) when every run is in time order. */
    Events mergedByTime (Events events, const std::vector<size_t>& runEnds)
    {
        struct Cursor
        {
            size_t next, end, run;
        };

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
        const auto later = [&events] (const Cursor& a, const Cursor& b)
        {
            const double ta = events[a.next]->getTimeStamp(), tb = events[b.next]->getTimeStamp();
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
} // namespace

std::optional<PreviewSequence> readPreviewSequence (const juce::File& file)
{
    const auto stream = midiFileReader::openRegularFile (file);
    if (stream == nullptr)
        return std::nullopt;

    // As JUCE's reader leaves it: a file that does not parse keeps the tracks read before the
    // fault. One whose times cannot be converted is previewed as an empty one.
    PreviewSequence preview;
    bool tooManyEvents = false;
    midiFileReader::read (*stream, preview.file, false, &tooManyEvents);
    if (tooManyEvents)
        DiagnosticStream() << "[PREVIEW DEBUG] File: " << file.getFullPathName() << " not read: " << midiFileReader::tooManyEventsText() << std::endl;

    const auto tempoMap = TempoMap::build (preview.file);
    if (! tempoMap)
        return preview;

    for (int t = 0; t < preview.file.getNumTracks(); ++t)
        for (auto* holder : *preview.file.getTrack (t))
            holder->message.setTimeStamp (tempoMap->toSeconds (holder->message.getTimeStamp()));
    preview.bpm = midiTempo::fileBpm (preview.file);

    // Merging the tracks by time, equal times in track order, gives what inserting each event
    // after those of equal time would, without the quadratic cost a file of thousands of
    // tracks would bring; the pairs are made as the events are added.
    std::deque<juce::MidiMessage> inserted;
    std::vector<size_t> trackEnds;
    auto events = mergedByTime (eventsInTrackOrder (preview.file, inserted, trackEnds), trackEnds);

    matchedPairs::Builder builder;
    for (const auto* message : events)
        builder.add (*message);
    events = {};
    inserted.clear();
    preview.sequence = builder.take();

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
