#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** What the catalogue needs from the window that shows it. The editor implements this;
    tests supply a fake. Every call arrives on the message thread, from inside a Catalogue
    operation, so an implementation must not destroy the Catalogue while handling one.

    The catalogue never touches a control itself: whenever its rules say "filter the list",
    "sort", "rebuild the filter menus" or "repaint", it calls the matching function here and
    the editor does the control work (reading its boxes and calling back into
    Catalogue::sortFiles, Catalogue::filterFiles, Catalogue::buildKeyFilterMenu and
    Catalogue::buildTagFilterMenu). */
class CatalogueHost
{
public:
    virtual ~CatalogueHost() = default;

    /** The player's loaded file path; empty when there is no player or nothing is loaded. */
    virtual juce::String getLoadedFilePath() const = 0;

    /** The editor's sortFiles: call Catalogue::sortFiles with the sort box's id and the
        sort direction. */
    virtual void sortFiles() = 0;

    /** The editor's filterFiles: call Catalogue::filterFiles with the controls' values and
        apply the outcome (count label, list content, silent row selection, drag button,
        piano roll, load or adopt). */
    virtual void filterFiles() = 0;

    /** updateKeyFilterFromDetectedScales, then updateTagFilter: rebuild both boxes from
        Catalogue::buildKeyFilterMenu / buildTagFilterMenu (clear with asynchronous
        notification, select without). */
    virtual void updateFilterMenus() = 0;

    /** The library list's rows changed (a library was added, renamed, enabled, disabled or
        removed): updateContent and repaint. */
    virtual void libraryListContentChanged() = 0;

    /** Counts, spinners or progress of the library list changed: repaint it. */
    virtual void repaintLibraryList() = 0;

    /** Records shown in the file list changed in place (analysis results): repaint it. */
    virtual void repaintFileList() = 0;

    /** A walk was requested and the catalogue chose this row of filteredFiles (it has
        already set selectedFileIndex to it; pendingSelectedPath may have been emptied).
        Select the row in the file list as the only selected row without starting a
        preview (suppressSelectionChange around the call). Then, when no preview file is
        loaded (fileLoaded false) and the player's loaded path is empty, selectAndPreview
        that row; otherwise, when the player's loaded path is not empty, set fileLoaded,
        take the player's length and tempo and point the piano roll at its sequence. */
    virtual void selectRowForWalk (int row) = 0;

    /** A walk started or records were queued for analysis: the ticks that do that work
        must be running. */
    virtual void backgroundWorkQueued() {}

    /** Show the folder in the desktop's file manager ("Reveal in Finder"). */
    virtual void revealFolder (const juce::File& folder) = 0;
};
} // namespace corvanta
