#include "catalogue/FilterFiles.h"

#include "analysis/DiagnosticWriter.h"

#include "catalogue/FilterTextCuts.h"
#include "catalogue/LibraryMembership.h"
#include "catalogue/RecordPrefetch.h"
#include "catalogue/UnicodeCase.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace corvanta
{
namespace
{
    static constexpr int firstFilterItemId = 2;
    static constexpr int favouritesView = 1;
    static constexpr int recentlyPlayedView = 2;
    static constexpr int firstLibraryView = 3;

    // Same answer as foldCase (text).contains (needle) without building the
    // lower-case copy: the search runs on every keystroke over every record.
    bool containsLowerCased (const juce::String& text, const std::u32string& needle)
    {
        for (auto start = text.getCharPointer(); ! start.isEmpty(); ++start)
        {
            auto p = start;
            size_t matched = 0;
            while (matched < needle.size() && ! p.isEmpty() && foldCase (p.getAndAdvance()) == (juce::juce_wchar) needle[matched])
                ++matched;
            if (matched == needle.size())
                return true;
        }
        return false;
    }

    // The filter's texts, cut and lower-cased once per run instead of once per record.
    class PreparedFilter
    {
    public:
        PreparedFilter (const std::vector<Library>& libs,
                        const std::vector<juce::String>& recent,
                        const FilterSettings& settings)
            : libraries (libs)
            , recentlyPlayed (recent)
            , view (settings.selectedLibraryIndex)
            , useKey (settings.keyFilterId >= firstFilterItemId)
            , useTag (settings.tagFilterId >= firstFilterItemId)
            , keyText (applyKeyCut (settings.keyFilterText))
            , tagText (applyTagCut (settings.tagFilterText))
        {
            const auto lowered = foldCase (settings.searchText);
            for (auto p = lowered.getCharPointer(); ! p.isEmpty();)
                search.push_back ((char32_t) p.getAndAdvance());

            if (view == recentlyPlayedView)
                recentSet.insert (recentlyPlayed.begin(), recentlyPlayed.end());

            for (const auto& library : libraries)
            {
                anyDisabled = anyDisabled || ! library.enabled;
                sharedNames.push_back (libraryNameShared (libraries, library.name));
            }

            if (view >= firstLibraryView && (size_t) (view - firstLibraryView) < libraries.size())
                viewLibrary = (size_t) (view - firstLibraryView);
        }

        bool passes (const MIDIFileInfo& record) const
        {
            return passesDisabledLibrary (record)
                   && passesView (record)
                   && (! useKey || passesKey (record))
                   && (! useTag || record.tags.contains (tagText))
                   && (search.empty() || passesSearch (record))
                   && ! (record.analyzed && record.duration <= 0.0);
        }

        /** The strings passes and the diagnostic line read. */
        unsigned textsRead() const
        {
            unsigned texts = nameTexts;
            if (anyDisabled || viewLibrary.has_value() || view == recentlyPlayedView)
                texts |= pathTexts;
            if (useKey || ! search.empty())
                texts |= keyTexts | tagTexts;
            if (useTag)
                texts |= tagTexts;
            return texts;
        }

    private:
        bool passesDisabledLibrary (const MIDIFileInfo& record) const
        {
            // With every library enabled the first one a record belongs to lets it through,
            // so the folder tests of every record can be skipped.
            if (! anyDisabled)
                return true;
            for (size_t i = 0; i < libraries.size(); ++i)
                if (belongsToLibrary (record, libraries[i], sharedNames[i]))
                    return libraries[i].enabled;
            return true;
        }

        bool passesView (const MIDIFileInfo& record) const
        {
            if (view == favouritesView)
                return record.favorite;
            if (view == recentlyPlayedView)
                return recentSet.count (record.fullPath) > 0;
            if (viewLibrary.has_value())
                return belongsToLibrary (record, libraries[*viewLibrary], sharedNames[*viewLibrary]);
            return true;
        }

        bool passesKey (const MIDIFileInfo& record) const
        {
            return record.key == keyText
                   || record.relativeKey == keyText
                   || applyModeCut (record.key) == keyText
                   || record.tags.contains (keyText);
        }

        bool passesSearch (const MIDIFileInfo& record) const
        {
            if (containsLowerCased (record.fileName, search)
                || containsLowerCased (record.key, search)
                || containsLowerCased (record.relativeKey, search)
                || containsLowerCased (record.instrument, search))
                return true;

            for (const auto& tag : record.tags)
                if (containsLowerCased (tag, search))
                    return true;
            return false;
        }

        const std::vector<Library>& libraries;
        const std::vector<juce::String>& recentlyPlayed;
        std::unordered_set<juce::String> recentSet;
        std::optional<size_t> viewLibrary;
        std::vector<bool> sharedNames;
        bool anyDisabled = false;
        const int view;
        const bool useKey, useTag;
        const juce::String keyText, tagText;
        std::u32string search;
    };

    bool sameStorage (const juce::String& a, const juce::String& b) noexcept
    {
        return a.getCharPointer() == b.getCharPointer();
    }

    // Equal to a == b. Two paths mostly share a long folder prefix, and JUCE's compare
    // decodes both a character at a time; bytes that differ inside a plain ASCII prefix
    // already decide it. Anything else (a byte above 127) is left to JUCE's compare, whose
    // reading of invalid UTF-8 can make different bytes equal.
    bool sameText (const juce::String& a, const juce::String& b)
    {
        if (sameStorage (a, b))
            return true;
        auto p = reinterpret_cast<const unsigned char*> (a.toRawUTF8());
        auto q = reinterpret_cast<const unsigned char*> (b.toRawUTF8());
        unsigned seen = 0;
        for (;; ++p, ++q)
        {
            if (*p != *q)
                return ((seen | *p | *q) & 0x80) != 0 && a == b;
            if (*p == 0)
                return true;
            seen |= *p;
        }
    }

    void assignText (juce::String& to, const juce::String& from)
    {
        if (! sameStorage (to, from))
            to = from;
    }

    /** The diagnostic lines go out in blocks of whole lines: one write per listed record
        cost more than the rest of a run. Every line stays whole and in order, everything is
        queued by the time the run returns, and the blocks are one run of lines, so a reader
        that falls behind costs the run's tail. */
    class IncludedLines
    {
    public:
        IncludedLines() { block.reserve (blockSize); }
        ~IncludedLines() { flush(); }

        IncludedLines (const IncludedLines&) = delete;
        IncludedLines& operator= (const IncludedLines&) = delete;

        void add (const MIDIFileInfo& record)
        {
            // A line longer than a block grows it for once; the flush shrinks it back.
            appendIncludedLine (block, record);
            if (block.size() >= blockSize)
                flush();
        }

        void flush()
        {
            if (block.empty())
                return;
            run.write (block);
            block.clear();
            if (block.capacity() > blockSize)
            {
                std::string().swap (block);
                block.reserve (blockSize);
            }
        }

    private:
        static constexpr size_t blockSize = 32 * 1024;
        std::string block;
        DiagnosticRun run;
    };
} // namespace

// A run mostly lists the records the previous one listed, in the same places: their
// strings then already share storage, and skipping those assignments skips three
// atomic operations a string and a fresh tag array a record.
void assignRecord (MIDIFileInfo& to, const MIDIFileInfo& from)
{
    static_assert (sizeof (MIDIFileInfo) == 112, "a new field of MIDIFileInfo must be assigned here too");
    assignText (to.fileName, from.fileName);
    assignText (to.fullPath, from.fullPath);
    assignText (to.key, from.key);
    assignText (to.relativeKey, from.relativeKey);
    assignText (to.libraryName, from.libraryName);
    to.duration = from.duration;
    to.durationBeats = from.durationBeats;
    to.bpm = from.bpm;
    to.fileSize = from.fileSize;
    assignText (to.instrument, from.instrument);
    assignText (to.mood, from.mood);
    if (to.tags.size() == from.tags.size())
        for (int i = 0; i < from.tags.size(); ++i)
            assignText (to.tags.getReference (i), from.tags[i]);
    else
        to.tags = from.tags;
    to.analyzed = from.analyzed;
    to.analyzing = from.analyzing;
    to.favorite = from.favorite;
    to.containsChords = from.containsChords;
    to.containsSingleNotes = from.containsSingleNotes;
}

namespace
{
    constexpr std::string_view includedPrefix = "[FILTER DEBUG] Included: ";

    std::string_view includedFlags (const MIDIFileInfo& record)
    {
        return record.containsChords ? (record.containsSingleNotes ? " chords=1 notes=1\n" : " chords=1 notes=0\n")
                                     : (record.containsSingleNotes ? " chords=0 notes=1\n" : " chords=0 notes=0\n");
    }
} // namespace

void appendIncludedLine (std::string& to, const MIDIFileInfo& record)
{
    to.append (includedPrefix).append (record.fileName.toRawUTF8()).append (includedFlags (record));
}

struct RecordFilter::Prepared : PreparedFilter
{
    using PreparedFilter::PreparedFilter;
};

RecordFilter::RecordFilter (const std::vector<Library>& libraries,
                            const std::vector<juce::String>& recentlyPlayed,
                            const FilterSettings& settings)
    : prepared (std::make_unique<Prepared> (libraries, recentlyPlayed, settings))
{
}

RecordFilter::~RecordFilter() = default;

bool RecordFilter::passes (const MIDIFileInfo& record) const { return prepared->passes (record); }

unsigned RecordFilter::textsRead() const { return prepared->textsRead(); }

juce::String fileCountText (size_t count)
{
    return juce::String ((juce::uint64) count) + " files";
}

bool recordPassesFilters (const MIDIFileInfo& record,
                          const std::vector<Library>& libraries,
                          const std::vector<juce::String>& recentlyPlayed,
                          const FilterSettings& settings)
{
    return PreparedFilter (libraries, recentlyPlayed, settings).passes (record);
}

namespace
{
    // Searched outwards from the row the record stood in: a neighbour joining or leaving
    // the list moves it by a row or two, and only a sort or a record gone costs a full look.
    template <typename Matches>
    int nearestRow (const std::vector<MIDIFileInfo>& list, int from, Matches&& matches)
    {
        const auto count = (int) list.size();
        from = juce::jlimit (0, count - 1, from);
        for (int distance = 0; from - distance >= 0 || from + distance < count; ++distance)
        {
            const auto before = from - distance, after = from + distance;
            if (before >= 0 && matches (list[(size_t) before].fullPath))
                return before;
            if (distance > 0 && after < count && matches (list[(size_t) after].fullPath))
                return after;
        }
        return -1;
    }

    // A copy of the same record shares the path's storage, which is found without reading
    // a single path (a look through 100,000 paths' text takes about 10 ms); a record made
    // again (a refresh, a reload) only by the text.
    int rowOfSelectedFile (const std::vector<MIDIFileInfo>& list, const juce::String& path, int from)
    {
        const auto row = nearestRow (list, from, [&path] (const juce::String& p)
                                     { return sameStorage (p, path); });
        return row >= 0 ? row : nearestRow (list, from, [&path] (const juce::String& p)
                                            { return sameText (p, path); });
    }
} // namespace

static SelectionOutcome chooseRow (const std::vector<MIDIFileInfo>& filteredFiles,
                                   const SelectionState& state,
                                   bool displacedActive,
                                   int displacedRow)
{
    SelectionOutcome outcome;
    outcome.pendingSelectedPath = state.pendingSelectedPath;

    if (filteredFiles.empty())
        return outcome;

    const auto count = (int) filteredFiles.size();
    if (state.pendingSelectedPath.isEmpty())
    {
        const auto previous = state.selectedFileIndex;
        const bool rowValid = previous >= 0 && previous < count;

        // The previewed file is back in the list, and nobody chose another row while it
        // was gone: it takes the selection back from the row the runs gave it.
        if (displacedActive)
        {
            // A row from the caller that does not hold the file is not trusted.
            if (displacedRow >= count || (displacedRow >= 0 && ! sameText (filteredFiles[(size_t) displacedRow].fullPath, state.displacedPath)))
                displacedRow = displacedRowUnknown;
            if (displacedRow == displacedRowUnknown)
                displacedRow = rowOfSelectedFile (filteredFiles, state.displacedPath, previous);
            if (displacedRow >= 0)
            {
                outcome.selectedFileIndex = displacedRow;
                outcome.selectRowSilently = true;
                return outcome;
            }
        }

        // The selected file keeps the selection wherever the run moved it; only once it has
        // left the list does the row number stay, whichever record now stands in it.
        if (state.selectedPath.isNotEmpty() && ! (rowValid && sameText (filteredFiles[(size_t) previous].fullPath, state.selectedPath)))
        {
            if (const auto row = rowOfSelectedFile (filteredFiles, state.selectedPath, previous); row >= 0)
            {
                outcome.selectedFileIndex = row;
                outcome.selectRowSilently = true;
                return outcome;
            }
        }

        if (rowValid)
        {
            outcome.selectedFileIndex = previous;
            return outcome;
        }
    }

    const auto& target = state.playerLoadedPath.isNotEmpty() ? state.playerLoadedPath
                                                             : state.pendingSelectedPath;
    int row = 0;
    if (target.isNotEmpty())
    {
        for (int i = 0; i < count; ++i)
        {
            if (sameText (filteredFiles[(size_t) i].fullPath, target))
            {
                row = i;
                break;
            }
        }
    }

    outcome.selectedFileIndex = row;
    outcome.selectRowSilently = true;

    if (target == state.pendingSelectedPath && sameText (filteredFiles[(size_t) row].fullPath, target))
        outcome.pendingSelectedPath = {};

    if (state.playerLoadedPath.isNotEmpty())
        outcome.followUp = FilterFollowUp::adoptPlayerSequence;
    else if (! state.fileLoaded)
        outcome.followUp = FilterFollowUp::loadSelectedFile;

    return outcome;
}

SelectionOutcome restoreSelection (const std::vector<MIDIFileInfo>& filteredFiles,
                                   const SelectionState& state,
                                   int displacedRow)
{
    const auto& previewed = state.playerLoadedPath;
    const bool displacedActive = previewed.isNotEmpty() && state.displacedPath.isNotEmpty() && sameText (state.displacedPath, previewed);
    auto outcome = chooseRow (filteredFiles, state, displacedActive, displacedRow);

    // Remembered while the selection stays off the previewed file only because the file is
    // not listed: from the run that moved it off, until the file is selected again (or
    // someone picks a row, which the editor reports by emptying it).
    const auto row = outcome.selectedFileIndex;
    const bool onPreviewed = row >= 0 && sameText (filteredFiles[(size_t) row].fullPath, previewed);
    const bool movedOff = previewed.isNotEmpty() && state.selectedPath.isNotEmpty() && sameText (state.selectedPath, previewed);
    if (previewed.isNotEmpty() && ! onPreviewed && (displacedActive || movedOff))
        outcome.displacedPath = previewed;
    return outcome;
}

FilterOutcome filterFiles (const std::vector<MIDIFileInfo>& allFiles,
                           const std::vector<Library>& libraries,
                           const std::vector<juce::String>& recentlyPlayed,
                           const FilterSettings& settings,
                           const SelectionState& selection,
                           std::vector<MIDIFileInfo>& filteredFiles)
{
    const PreparedFilter filter (libraries, recentlyPlayed, settings);
    IncludedLines lines;

    // Runs mostly list the records the previous run listed: assigning over the old copies
    // mostly swaps a string for itself, where clearing first would free and rebuild all.
    size_t listed = 0;
    const auto displacedPosition = selection.displacedPosition;
    int displacedRow = displacedPosition == SelectionState::unknownPosition ? displacedRowUnknown : -1;
    for (size_t i = 0; i < allFiles.size(); ++i)
    {
        if (i % recordsWarmedAtOnce == 0)
            warmRecordTexts (allFiles, i, i + recordsWarmedAtOnce, filter.textsRead());
        const auto& record = allFiles[i];
        if (! filter.passes (record))
            continue;

        if (displacedPosition >= 0 && i == (size_t) displacedPosition)
            displacedRow = (int) listed;
        lines.add (record);
        if (listed < filteredFiles.size())
            assignRecord (filteredFiles[listed], record);
        else
            filteredFiles.push_back (record);
        ++listed;
    }
    filteredFiles.erase (filteredFiles.begin() + (std::ptrdiff_t) listed, filteredFiles.end());
    lines.flush();

    FilterOutcome outcome;
    outcome.countText = fileCountText (filteredFiles.size());
    outcome.selection = restoreSelection (filteredFiles, selection, displacedRow);
    return outcome;
}

FilterOutcome filterFiles (const std::vector<MIDIFileInfo>& allFiles,
                           const std::vector<Library>& libraries,
                           const std::vector<juce::String>& recentlyPlayed,
                           const FilterSettings& settings,
                           const SelectionState& selection)
{
    std::vector<MIDIFileInfo> listed;
    auto outcome = filterFiles (allFiles, libraries, recentlyPlayed, settings, selection, listed);
    outcome.filteredFiles = std::move (listed);
    return outcome;
}

} // namespace corvanta
