#include "analysis/NoteAnalysis.h"

#include "analysis/AnalysisDiagnosticBudgets.h"
#include "analysis/DiagnosticStream.h"
#include "analysis/GeneralMidiInstruments.h"
#include "analysis/KeyDetection.h"
#include "analysis/MidiFileReader.h"
#include "analysis/MidiTempo.h"
#include "analysis/TempoMap.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>
#include <vector>

namespace corvanta
{
namespace
{
    static constexpr double chordWindowSeconds = 0.02;

    struct NoteEvent
    {
        double time;
        int noteNumber;
    };

    struct ChordCounts
    {
        int chords = 0;
        int singles = 0;
    };

    /** Writes diagnostic lines whole, each flushed as it is written: every line to a stream,
        or, to standard error, the lines that repeat per file and per note within their
        budgets, a run at a time. The per-note detail lines, thousands for a song, are
        gathered into blocks of whole lines: one write per line would cost more than the
        whole analysis. A block is flushed when it is full and before any other line, so the
        order stays and nothing waits past the call. */
    class DiagnosticLog
    {
    public:
        explicit DiagnosticLog (std::ostream& target)
            : out (target) { formatter.imbue (std::locale::classic()); }

        DiagnosticLog (DiagnosticStream& target, AnalysisDiagnosticBudgets& budgetsToSpend)
            : DiagnosticLog (static_cast<std::ostream&> (target))
        {
            budgeted = &target;
            budgets = &budgetsToSpend;
        }

        ~DiagnosticLog() { endDetails(); }

        DiagnosticLog (const DiagnosticLog&) = delete;
        DiagnosticLog& operator= (const DiagnosticLog&) = delete;

        /** One line with its line break. */
        template <typename... Parts>
        const std::string& line (const Parts&... parts)
        {
            formatter.str ({});
            (formatter << ... << parts) << '\n';
            text = formatter.str();
            return text;
        }

        /** A line that is never left out. */
        void write (const std::string& lines) { emit (lines); }

        /** Lines of one kind, written whole when its budget holds them, else left out. */
        void writeRun (DiagnosticBudget AnalysisDiagnosticBudgets::*kind, const std::string& lines)
        {
            if (budgets == nullptr || (budgets->*kind).spend ((std::int64_t) lines.size()))
                emit (lines);
            else
                budgeted->leaveOutOverBudget (DiagnosticWriter::countLines (lines));
        }

        /** False when the details of this many notes are left out: their bytes are not known
            before they are made, so the most they can take is held until endDetails. */
        bool beginDetails (size_t noteCount)
        {
            if (budgets == nullptr)
                return true;
            const auto most = (std::int64_t) noteCount * mostDetailLineBytes;
            if (! budgets->noteDetails.spend (most))
            {
                budgeted->leaveOutOverBudget ((std::int64_t) noteCount);
                return false;
            }
            heldForDetails = most;
            return true;
        }

        template <typename... Parts>
        void writeDetail (const Parts&... parts)
        {
            details += line (parts...);
            if (details.size() >= detailBlockBytes)
                flushDetails();
        }

        void endDetails()
        {
            flushDetails();
            if (budgets != nullptr)
                budgets->noteDetails.refund (heldForDetails);
            heldForDetails = 0;
        }

    private:
        static constexpr size_t detailBlockBytes = 32 * 1024;
        // "  timestamp=" and " noteNumber=", a time of at most twelve characters as a stream
        // writes a double, a note of three digits and the line break.
        static constexpr std::int64_t mostDetailLineBytes = 12 + 12 + 12 + 3 + 1;

        void flushDetails()
        {
            if (details.empty())
                return;
            emit (details);
            heldForDetails -= (std::int64_t) details.size();
            details.clear();
        }

        void emit (const std::string& block)
        {
            out.write (block.data(), (std::streamsize) block.size());
            out.flush();
        }

        std::ostream& out;
        DiagnosticStream* budgeted = nullptr;
        AnalysisDiagnosticBudgets* budgets = nullptr;
        std::int64_t heldForDetails = 0;
        std::ostringstream formatter;
        std::string text, details;
    };

    bool isNoteOnWithVelocity (const CompactMidiFile& file, const CompactMidiFile::Event& event) noexcept
    {
        return event.size >= 3 && CompactMidiFile::isNoteOn (file.data (event));
    }

    ChordCounts groupChords (const std::vector<NoteEvent>& events)
    {
        ChordCounts counts;

        for (size_t start = 0; start < events.size();)
        {
            const double groupTime = events[start].time;
            bool severalNotes = false;
            size_t end = start + 1;

            for (; end < events.size() && events[end].time - groupTime <= chordWindowSeconds; ++end)
                severalNotes = severalNotes || events[end].noteNumber != events[start].noteNumber;

            ++(severalNotes ? counts.chords : counts.singles);
            start = end;
        }

        return counts;
    }

    juce::String firstInstrument (const CompactMidiFile& file)
    {
        const auto& events = file.getEvents();
        for (int t = 0; t < file.getNumTracks(); ++t)
        {
            for (auto i = file.trackBegin (t); i < file.trackEnd (t); ++i)
            {
                const auto* raw = file.data (events[i]);
                if (events[i].size >= 2 && (raw[0] & 0xf0) == 0xc0)
                {
                    // A program number outside 0..127 names nothing: try the next track.
                    if (const auto* name = gmInstruments::name (raw[1]))
                        return name;
                    break;
                }
            }
        }

        return MIDIFileInfo::noneText;
    }

    void setLength (MIDIFileInfo& record, const CompactMidiFile& file, const TempoMap& tempoMap)
    {
        // A track's events are in time order, so its last one ends it.
        double last = 0.0;
        for (int t = 0; t < file.getNumTracks(); ++t)
            if (file.trackEnd (t) > file.trackBegin (t))
                last = std::max (last, tempoMap.toSeconds (file.getEvents()[file.trackEnd (t) - 1].time));

        const double beatsPerSecond = record.bpm > 0.0 ? record.bpm / 60.0 : 2.0;
        const double bars = std::max (1.0, std::ceil (last * beatsPerSecond / 4.0));
        record.durationBeats = 4.0 * bars;
        record.duration = record.durationBeats / beatsPerSecond;
    }

    void addTags (MIDIFileInfo& record, const KeyMatch& match)
    {
        const auto keyTag = match.keyTag();
        if (! record.tags.contains (keyTag))
            record.tags.insert (0, keyTag);

        const auto roundedBpm = (juce::int64) std::round (record.bpm);
        if (roundedBpm >= 1)
            record.tags.add (juce::String (roundedBpm) + " BPM");

        if (record.containsChords && ! record.tags.contains ("Chords"))
            record.tags.add ("Chords");
    }
} // namespace

static AnalysisResult analyse (MIDIFileInfo& record, DiagnosticLog& log, const std::atomic<bool>* stop)
{
    auto stopped = [stop]
    { return stop != nullptr && stop->load (std::memory_order_relaxed); };

    const auto& path = record.fullPath;
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
    {
        record.analyzed = true;
        return AnalysisResult::analysed;
    }

    const juce::File file (path);
    const auto entry = midiFileReader::statPath (file);
    if (entry.absent)
        return AnalysisResult::fileAbsent;
    if (! entry.found || entry.directory)
    {
        record.analyzed = true;
        return AnalysisResult::analysed;
    }

    const auto sizeBefore = record.fileSize;
    record.fileSize = entry.size;

    CompactMidiFile midi;
    if (const auto outcome = midiFileReader::readFile (file, midi); outcome != midiFileReader::Outcome::read)
    {
        // Gone between the look and the open: as absent as if it had gone before.
        if (outcome == midiFileReader::Outcome::notOpened && midiFileReader::statPath (file).absent)
        {
            record.fileSize = sizeBefore;
            return AnalysisResult::fileAbsent;
        }
        if (midiFileReader::isRefusal (outcome))
            log.write (log.line ("[ANALYSIS DEBUG] File: ", record.fileName, " not read: ", midiFileReader::refusalText (outcome)));
        record.analyzed = true;
        return AnalysisResult::analysed;
    }

    if (stopped())
        return AnalysisResult::stopped;

    const auto tempoMap = TempoMap::build (midi);
    if (! tempoMap)
    {
        record.analyzed = true;
        return AnalysisResult::analysed;
    }

    // Nothing is appended after the tracks, so every event belongs to one, in track order.
    const auto& events = midi.getEvents();
    keyDetection::PitchClassCounts counts {};
    size_t noteOnCount = 0;
    for (const auto& event : events)
    {
        if (isNoteOnWithVelocity (midi, event))
        {
            ++counts[(size_t) (midi.data (event)[1] % 12)];
            ++noteOnCount;
        }
    }
    record.containsChords = false;
    record.containsSingleNotes = false;

    const auto match = keyDetection::findBestKey (counts);
    record.key = match.keyName();
    record.relativeKey = match.relativeKey();

    record.bpm = midiTempo::fileBpm (midi);
    setLength (record, midi, *tempoMap);

    std::vector<NoteEvent> notes;
    notes.reserve (noteOnCount);
    for (const auto& event : events)
        if (isNoteOnWithVelocity (midi, event))
            notes.push_back ({ tempoMap->toSeconds (event.time), midi.data (event)[1] });

    if (stopped())
        return AnalysisResult::stopped;

    const auto name = record.fileName.toStdString();
    log.writeRun (&AnalysisDiagnosticBudgets::fileLines, log.line ("[ANALYSIS DEBUG] File: ", name, " noteEvents.size()=", notes.size()));

    if (! notes.empty())
    {
        if (log.beginDetails (notes.size()))
        {
            // Formatting is the longest step: looked at for a stop once per 65,536 lines.
            for (size_t i = 0; i < notes.size(); ++i)
            {
                if ((i & 0xffff) == 0xffff && stopped())
                    return AnalysisResult::stopped;
                log.writeDetail ("  timestamp=", notes[i].time, " noteNumber=", notes[i].noteNumber);
            }
            log.endDetails();
        }

        std::stable_sort (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                          { return a.time < b.time; });
        auto chordLines = log.line ("[CHORD DEBUG] File: ", name, " has ", notes.size(), " note events");

        const auto chords = groupChords (notes);
        record.containsChords = chords.chords > 0;
        record.containsSingleNotes = chords.singles > 0;
        const int chordsFlag = record.containsChords ? 1 : 0;
        const int singlesFlag = record.containsSingleNotes ? 1 : 0;

        chordLines += log.line ("[CHORD DEBUG] chordCount=", chords.chords, " singleNoteCount=", chords.singles);
        chordLines += log.line ("[CHORD DEBUG] containsChords=", chordsFlag, " containsSingleNotes=", singlesFlag);
        chordLines += log.line ("[ChordDetect] ", name, ": events=", notes.size(), " chords=", chords.chords, " singles=", chords.singles, " containsChords=", chordsFlag, " containsSingleNotes=", singlesFlag);
        log.writeRun (&AnalysisDiagnosticBudgets::chordLines, chordLines);
    }

    record.instrument = firstInstrument (midi);
    record.mood = keyDetection::moodFor (record.key, record.bpm);
    addTags (record, match);
    record.analyzed = true;
    return AnalysisResult::analysed;
}

AnalysisResult analyzeFile (MIDIFileInfo& record, const std::atomic<bool>* stop)
{
    // One file's lines are one run: a reader that falls behind costs the rest of them.
    DiagnosticStream stream;
    DiagnosticLog log (stream);
    return analyse (record, log, stop);
}

AnalysisResult analyzeFile (MIDIFileInfo& record, std::ostream& stream, const std::atomic<bool>* stop)
{
    DiagnosticLog log (stream);
    return analyse (record, log, stop);
}

AnalysisResult analyzeFile (MIDIFileInfo& record, AnalysisDiagnosticBudgets& budgets, const std::atomic<bool>* stop)
{
    budgets.fileAnalysed();
    DiagnosticStream stream;
    DiagnosticLog log (stream, budgets);
    return analyse (record, log, stop);
}

void copyAnalysedFields (const MIDIFileInfo& analysed, MIDIFileInfo& record)
{
    record.key = analysed.key;
    record.relativeKey = analysed.relativeKey;
    record.bpm = analysed.bpm;
    record.duration = analysed.duration;
    record.durationBeats = analysed.durationBeats;
    record.fileSize = analysed.fileSize;
    record.instrument = analysed.instrument;
    record.mood = analysed.mood;
    record.tags = analysed.tags;
    record.containsChords = analysed.containsChords;
    record.containsSingleNotes = analysed.containsSingleNotes;
    record.analyzed = analysed.analyzed;
}
} // namespace corvanta
