/*
 * Connects the editor's buttons, combos, slider and keys to its preview, sort, filter and
 * transpose actions. It also toggles playback and moves between rows of the filtered file list,
 * wrapping at either end. Playback changes reach the plugin processor through its isPlaying,
 * needsAllNotesOff, transposeSemitones and velocityScale fields, each set only when
 * pluginProcessor is non-null. Row queries read catalogue.filteredFiles and the file list's
 * selection, and return -1 when nothing is selected.
 */
#include "editor/CorvantaEditor.h"

#include "dialogs/SettingsDialogComponent.h"
#include "editor/InterfaceGlyphs.h"
#include "editor/TransposePresets.h"

namespace corvanta
{
namespace
{
    // A navigation key held with any modifier goes unhandled, so other key handlers can take it.
    bool anyModifier (const juce::ModifierKeys& mods)
    {
        return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown();
    }
} // namespace

void CorvantaEditor::installHandlers()
{
    addLibraryButton.onClick = [this]
    { addLibrary(); };
    playButton.onClick = [this]
    { togglePlay(); };
    prevButton.onClick = [this]
    { previewPrevious(); };
    nextButton.onClick = [this]
    { previewNext(); };
    settingsButton.onClick = [this]
    { SettingsDialogComponent::launch (deviceManager, volumeCallback, currentVolume); };

    // Shared by search text and both filter combos: each change refilters the list, then saves the
    // controls' state.
    const auto refilter = [this]
    {
        filterFiles();
        saveUIState();
    };
    searchBox.onTextChange = refilter;
    keyFilterCombo.onChange = refilter;
    tagFilterCombo.onChange = refilter;
    sortCombo.onChange = [this]
    { onSortChanged(); };

    transposeUpButton.onClick = [this]
    { stepTranspose (1); };
    transposeDownButton.onClick = [this]
    { stepTranspose (-1); };
    transposeCombo.onChange = [this]
    { onTransposeChosen(); };
    quantizeCombo.onChange = [this]
    { onQuantizeChosen(); };
    velocitySlider.onValueChange = [this]
    { onVelocityChanged(); };
}

// Returns false on an empty list, so no key is consumed when there is nothing to move through.
bool CorvantaEditor::keyPressed (const juce::KeyPress& key)
{
    const int rows = numFileRows();
    if (rows == 0)
        return false;

    // With nothing selected this is -1: Down then gives jmin(0, rows - 1) = 0 and Up gives
    // jmax(-2, 0) = 0, so either key starts at the first row.
    const int row = firstSelectedFileRow();
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey)
    {
        if (anyModifier (key.getModifiers()) || row < 0 || row >= rows)
            return false;

        // Return loads the selected row and restarts it from its beginning, whether or not
        // playback was already running.
        selectAndPreview (row);
        setPlayingDisplay (true);
        if (pluginProcessor != nullptr)
        {
            pluginProcessor->isPlaying = true;
            pluginProcessor->resetPlayback();
        }
        return true;
    }

    if (code == juce::KeyPress::downKey)
    {
        if (anyModifier (key.getModifiers()))
            return false;
        selectAndPreview (juce::jmin (row + 1, rows - 1));
        return true;
    }

    if (code == juce::KeyPress::upKey)
    {
        if (anyModifier (key.getModifiers()))
            return false;
        selectAndPreview (juce::jmax (row - 1, 0));
        return true;
    }

    return false;
}

void CorvantaEditor::togglePlay()
{
    if (isPlaying)
    {
        setPlayingDisplay (false);
        if (pluginProcessor != nullptr)
        {
            // Requested on both sides of the flag, so whichever block sees it off also ends
            // the held notes.
            if (pluginProcessor->isPlaying)
                pluginProcessor->needsAllNotesOff = true;
            pluginProcessor->isPlaying = false;
            pluginProcessor->needsAllNotesOff = true;
        }
        return;
    }

    setPlayingDisplay (true);
    // Play on a list with nothing loaded and no load in progress previews the first row, so there
    // is always something to play.
    if (! fileLoaded && ! previewLoader.isLoadingPreview() && numFileRows() > 0)
        selectAndPreview (0);

    if (pluginProcessor != nullptr)
    {
        pluginProcessor->isPlaying = true;
        pluginProcessor->resetPlayback();
    }
}

void CorvantaEditor::previewPrevious()
{
    const int rows = numFileRows();
    // Wraps backwards: with five rows, row 0 or no selection (-1) goes to row 4.
    const int row = lastSelectedFileRow();
    if (row >= 1)
        selectAndPreview (row - 1);
    else if (rows > 0)
        selectAndPreview (rows - 1);
}

void CorvantaEditor::previewNext()
{
    const int rows = numFileRows();
    const int row = lastSelectedFileRow();
    // Wraps forwards: with five rows, row 4 goes to row 0 and no selection (-1) goes to row 0; an
    // empty list does nothing.
    if (row < rows - 1)
        selectAndPreview (row + 1);
    else if (rows > 0)
        selectAndPreview (0);
}

void CorvantaEditor::onSortChanged()
{
    const int id = sortCombo.getSelectedId();
    // Picking the sort already in use flips its direction; a different sort always starts
    // ascending.
    if (id == lastSortId)
    {
        sortAscending = ! sortAscending;
    }
    else
    {
        lastSortId = id;
        sortAscending = true;
    }

    sortFiles();
    filterFiles();
    saveUIState();
}

void CorvantaEditor::stepTranspose (int delta)
{
    const int next = transposeSemitones + delta;
    // A step past kMaxShownTranspose in either direction is ignored and leaves the value as it
    // was.
    if (next > kMaxShownTranspose || next < -kMaxShownTranspose)
        return;

    transposeSemitones = next;
    updateTransposeComboSelection();
    setPlayerTranspose (transposeSemitones);
}

void CorvantaEditor::onTransposeChosen()
{
    const int id = transposeCombo.getSelectedId();
    // Id 0 means no preset is selected; id n takes preset n - 1, and an id past the table gives 0
    // semitones.
    if (id <= 0)
        return;

    transposeSemitones = id <= (int) kTransposePresetValues.size() ? kTransposePresetValues[(size_t) id - 1] : 0;
    setPlayerTranspose (transposeSemitones);
}

void CorvantaEditor::onVelocityChanged()
{
    const double percent = velocitySlider.getValue();
    if (pluginProcessor != nullptr)
        pluginProcessor->velocityScale = (float) (percent / 100.0);

    // With the slider at 250, the player gets a scale of 2.5 but the roll draws with 2.0, its
    // upper bound.
    noteViewer.velocityScale = juce::jlimit (0.0f, 2.0f, (float) (percent / 100.0));
    noteViewer.repaint();
}

void CorvantaEditor::toggleExpanded()
{
    pianoRollExpanded = ! pianoRollExpanded;
    noteViewer.isExpanded = pianoRollExpanded;
    // Layout runs again so the roll takes its expanded or normal size.
    resized();
    repaint();
}

juce::File CorvantaEditor::libraryChooserFolder()
{
    // A music folder that does not exist would open JUCE's own chooser on nothing, with
    // Open greyed out.
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void CorvantaEditor::addLibrary()
{
    // The desktop's own chooser (zenity or kdialog) where one is installed, else JUCE's.
    libraryChooser = std::make_unique<juce::FileChooser> ("Select MIDI Library Folder", libraryChooserFolder(), "", true);
    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    // The chooser is a member so that it stays alive until the asynchronous callback has run.
    libraryChooser->launchAsync (chooserFlags, [this] (const juce::FileChooser& chooser)
                                 { catalogue.addLibraryFolder (chooser.getResult()); });
}

//==============================================================================
void CorvantaEditor::setPlayingDisplay (bool playing)
{
    // Starting wakes the timer, which stops itself once it has no work left; stopping clears what
    // the timer would otherwise leave drawn.
    isPlaying = playing;
    if (playing)
        backgroundWorkQueued();
    else
        showPlaybackStopped();
    playButton.setButtonText (playing ? glyphs::pause() : glyphs::play());
}

void CorvantaEditor::showPlaybackStopped()
{
    // The resting timer brings no last repaint: the playing row's elapsed time and the
    // roll's sounding keys go now. The playhead stays where playback stopped.
    noteViewer.activeNotes.clear();
    noteViewer.repaint();
    fileList->repaint();
}

void CorvantaEditor::setPlayerTranspose (int semitones)
{
    if (pluginProcessor != nullptr)
        pluginProcessor->transposeSemitones = juce::jlimit (-kMaxPlayedTranspose, kMaxPlayedTranspose, semitones);
}

void CorvantaEditor::requestAllNotesOff()
{
    if (pluginProcessor != nullptr)
        pluginProcessor->needsAllNotesOff = true;
}

int CorvantaEditor::numFileRows() const
{
    return (int) catalogue.filteredFiles.size();
}

int CorvantaEditor::firstSelectedFileRow() const
{
    return fileList->getSelectedRow (0);
}

int CorvantaEditor::lastSelectedFileRow() const
{
    const int row = fileList->getLastRowSelected();
    // Returns -1 unless the row the list reports is actually selected at this moment.
    return row >= 0 && fileList->isRowSelected (row) ? row : -1;
}
} // namespace corvanta
