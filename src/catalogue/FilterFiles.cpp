#include "catalogue/FilterFiles.h"

#include "catalogue/FilterTextCuts.h"
#include "catalogue/LibraryMembership.h"
#include "catalogue/RecordPrefetch.h"

#include <cstdio>
#include <string>
#include <unordered_set>

namespace corvanta
{
namespace
{
    static constexpr int firstFilterItemId = 2;
    static constexpr int favouritesView = 1;
    static constexpr int recentlyPlayedView = 2;
    static constexpr int firstLibraryView = 3;

    juce::juce_wchar lowerCase (juce::juce_wchar c) noexcept
    {
        if (c < 128)
            return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
        return juce::CharacterFunctions::toLowerCase (c);
    }

    // Same answer as text.toLowerCase().contains (needle) without building the
    // lower-case copy: the search runs on every keystroke over every record.
    bool containsLowerCased (const juce::String& text, const std::u32string& needle)
    {
        for (auto start = text.getCharPointer(); ! start.isEmpty(); ++start)
        {
            auto p = start;
            size_t matched = 0;
            while (matched < needle.size() && ! p.isEmpty() && lowerCase (p.getAndAdvance()) == (juce::juce_wchar) needle[matched])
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
            const auto lowered = settings.searchText.toLowerCase();
            for (auto p = lowered.getCharPointer(); ! p.isEmpty();)
                search.push_back ((char32_t) p.getAndAdvance());

            if (view == recentlyPlayedView)
                recentSet.insert (recentlyPlayed.begin(), recentlyPlayed.end());

            if (view >= firstLibraryView && (size_t) (view - firstLibraryView) < libraries.size())
                viewLibrary = &libraries[(size_t) (view - firstLibraryView)];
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

    private:
        bool passesDisabledLibrary (const MIDIFileInfo& record) const
        {
            for (const auto& library : libraries)
                if (belongsToLibrary (record, library))
                    return library.enabled;
            return true;
        }

        bool passesView (const MIDIFileInfo& record) const
        {
            if (view == favouritesView)
                return record.favorite;
            if (view == recentlyPlayedView)
                return recentSet.count (record.fullPath) > 0;
            if (viewLibrary != nullptr)
                return belongsToLibrary (record, *viewLibrary);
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
        const Library* viewLibrary = nullptr;
        const int view;
        const bool useKey, useTag;
        const juce::String keyText, tagText;
        std::u32string search;
    };

    // One write per line on the unbuffered stream, so each line arrives whole and at once.
    void writeIncludedLine (std::string& line, const MIDIFileInfo& record)
    {
        static constexpr const char prefix[] = "[FILTER DEBUG] Included: ";
        line.assign (prefix, sizeof (prefix) - 1);
        line += record.fileName.getCharPointer().getAddress();
        line += record.containsChords ? " chords=1" : " chords=0";
        line += record.containsSingleNotes ? " notes=1\n" : " notes=0\n";
        std::fwrite (line.data(), 1, line.size(), stderr);
        std::fflush (stderr);
    }
} // namespace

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

SelectionOutcome restoreSelection (const std::vector<MIDIFileInfo>& filteredFiles,
                                   const SelectionState& state)
{
    SelectionOutcome outcome;
    outcome.pendingSelectedPath = state.pendingSelectedPath;

    if (filteredFiles.empty())
        return outcome;

    const auto count = (int) filteredFiles.size();
    if (state.pendingSelectedPath.isEmpty() && state.selectedFileIndex >= 0 && state.selectedFileIndex < count)
    {
        outcome.selectedFileIndex = state.selectedFileIndex;
        return outcome;
    }

    const auto& target = state.playerLoadedPath.isNotEmpty() ? state.playerLoadedPath
                                                             : state.pendingSelectedPath;
    int row = 0;
    if (target.isNotEmpty())
    {
        for (int i = 0; i < count; ++i)
        {
            if (filteredFiles[(size_t) i].fullPath == target)
            {
                row = i;
                break;
            }
        }
    }

    outcome.selectedFileIndex = row;
    outcome.selectRowSilently = true;

    if (target == state.pendingSelectedPath && filteredFiles[(size_t) row].fullPath == target)
        outcome.pendingSelectedPath = {};

    if (state.playerLoadedPath.isNotEmpty())
        outcome.followUp = FilterFollowUp::adoptPlayerSequence;
    else if (! state.fileLoaded)
        outcome.followUp = FilterFollowUp::loadSelectedFile;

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
    std::string line;

    // Runs mostly list the records the previous run listed: assigning over the old copies
    // mostly swaps a string for itself, where clearing first would free and rebuild all.
    size_t listed = 0;
    for (size_t i = 0; i < allFiles.size(); ++i)
    {
        prefetchRecordTexts (allFiles, i);
        const auto& record = allFiles[i];
        if (! filter.passes (record))
            continue;

        writeIncludedLine (line, record);
        if (listed < filteredFiles.size())
            filteredFiles[listed] = record;
        else
            filteredFiles.push_back (record);
        ++listed;
    }
    filteredFiles.erase (filteredFiles.begin() + (std::ptrdiff_t) listed, filteredFiles.end());

    FilterOutcome outcome;
    outcome.countText = fileCountText (filteredFiles.size());
    outcome.selection = restoreSelection (filteredFiles, selection);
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
