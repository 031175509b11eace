#include "editor/CorvantaEditor.h"

#include "analysis/DrumWords.h"
#include "analysis/MatchedPairs.h"
#include "analysis/PreviewSequence.h"
#include "editor/QuantizeMenu.h"
#include "editor/TransposePresets.h"

namespace corvanta
{
void CorvantaEditor::selectAndPreview (int row)
{
    if (row < 0 || row >= numFileRows())
        return;

    if (firstSelectedFileRow() != row)
        selectRowSilently (row);
    fileList->scrollToEnsureRowIsOnscreen (row);

    // A row chosen here is kept: no later filter run hands the selection back to the file
    // that was previewed before.
    const auto record = catalogue.filteredFiles[(size_t) row];
    catalogue.selectedFileIndex = row;
    catalogue.displacedPreviewPath = {};
    dragToDAWButton.filePath = record.fullPath;

    catalogue.addToRecentlyPlayed (record.fullPath);
    libraryList.repaint();
    saveUIState();

    if (drumModeCallback)
        drumModeCallback (looksLikeDrumFile (record));

    requestAllNotesOff();
    velocitySlider.setValue (defaultVelocityPercent);
    loadSelectedFile();
}

void CorvantaEditor::loadSelectedFile()
{
    isQuantized = false;
    quantizeCombo.setSelectedId (kQuantizeOffId, juce::dontSendNotification);
    transposeSemitones = 0;
    updateTransposeComboSelection();
    setPlayerTranspose (0);
    velocitySlider.setValue (defaultVelocityPercent, juce::dontSendNotification);
    if (pluginProcessor != nullptr)
        pluginProcessor->velocityScale = 1.0f;
    noteViewer.velocityScale = 1.0f;
    noteViewer.repaint();

    // A newer load wins over one still running, whatever path each takes.
    previewLoader.cancelAll();

    const int row = catalogue.selectedFileIndex;
    if (row < 0 || row >= numFileRows())
        return;

    const auto path = catalogue.filteredFiles[(size_t) row].fullPath;
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);
    if (readsBesideWindow (file))
    {
        previewLoader.loadPreview (path);
        return;
    }

    auto preview = readPreviewSequence (file);
    if (! preview.has_value())
        return;

    auto playerCopy = TessaroDetector::TessaroPlugin::prepareSequence (preview->sequence);
    applyPreview (std::move (preview->sequence), preview->bpm, preview->lengthSeconds, std::move (playerCopy), {}, path);
}

bool CorvantaEditor::readsBesideWindow (const juce::File& file) const
{
    return file.getSize() >= workerFileBytes;
}

void CorvantaEditor::previewReady (PreviewLoader::Result& result)
{
    if (! result.read)
        return;

    if (result.kind == PreviewLoader::Kind::preview)
        applyPreview (std::move (result.sequence), result.bpm, result.lengthSeconds, std::move (result.playerCopy), std::move (result.bars), result.path);
    else
        applyQuantized (std::move (result.sequence), result.lengthSeconds, result.unsnappedFirstNoteSeconds, std::move (result.playerCopy), std::move (result.bars), result.path);
}

void CorvantaEditor::takePreviewSequence (juce::MidiMessageSequence&& sequence, PianoRollNotes& bars)
{
    // The roll still points at previewSequence, whose events change here: it is given the new
    // ones right after. Bars built from the sequence follow it.
    const bool barsFit = bars.isFrom (&sequence);
    previewSequence.swapWith (sequence);
    if (barsFit)
        bars.rebind (&previewSequence);
    previewLoader.dispose (std::move (sequence));
}

void CorvantaEditor::showPreviewInRoll (PianoRollNotes&& bars)
{
    // Bars of another sequence (none, on the direct path) are built at the roll's next paint.
    noteViewer.setSequence (&previewSequence, previewLengthSeconds, std::move (bars));
}

void CorvantaEditor::applyPreview (juce::MidiMessageSequence&& sequence,
                                   double bpm,
                                   double lengthSeconds,
                                   TessaroDetector::TessaroPlugin::PreparedSequence&& playerCopy,
                                   PianoRollNotes&& bars,
                                   const juce::String& path)
{
    takePreviewSequence (std::move (sequence), bars);
    previewBpm = bpm;
    previewLengthSeconds = lengthSeconds;

    showPreviewInRoll (std::move (bars));
    fileLoaded = true;

    if (pluginProcessor == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> lock (pluginProcessor->pendingOutputLock);
        pluginProcessor->pendingOutput.clear();
    }
    previewLoader.dispose (pluginProcessor->installSequence (std::move (playerCopy), previewLengthSeconds, previewBpm, path));
    previewMirrorsPlayer = true;
    pluginProcessor->resetPlayback();

    // A new selection made while playing sounds at once from its first note; one made while
    // stopped stays silent.
    if (! isPlaying && pluginProcessor->isPlaying)
        pluginProcessor->needsAllNotesOff = true;
    pluginProcessor->isPlaying = isPlaying;
}

void CorvantaEditor::applySeekToPosition (double fraction, bool startIfStopped)
{
    if (! fileLoaded || previewLengthSeconds <= 0.0)
        return;

    if (pluginProcessor != nullptr)
    {
        pluginProcessor->needsAllNotesOff = true;
        pluginProcessor->seekToFraction (fraction);
    }

    previewProgress = fraction;
    noteViewer.playPosition = fraction;
    noteViewer.repaint();

    if (startIfStopped && ! isPlaying)
    {
        setPlayingDisplay (true);
        if (pluginProcessor != nullptr)
            pluginProcessor->isPlaying = true;
    }
}

void CorvantaEditor::updateTransposeComboSelection()
{
    if (const int id = transposePresetId (transposeSemitones); id > 0)
        transposeCombo.setSelectedId (id, juce::dontSendNotification);
    else
        transposeCombo.setText (transposeStepText (transposeSemitones), juce::dontSendNotification);
}

void CorvantaEditor::selectRowSilently (int row)
{
    suppressSelectionChange = true;
    fileList->selectRow (row, false, true);
    suppressSelectionChange = false;
}

void CorvantaEditor::adoptPlayerSequence()
{
    if (pluginProcessor == nullptr)
        return;

    // The load's result replaces what the roll shows; the player still holds the file before.
    if (previewLoader.isLoadingPreview())
        return;

    auto& player = *pluginProcessor;

    // The roll already shows this editor's own copy of what the player holds: copying and
    // laying out millions of events again would hold the window for a second or more.
    if (! (fileLoaded && previewMirrorsPlayer))
    {
        fileLoaded = true;
        previewLengthSeconds = player.sequenceLengthSeconds.load();
        previewBpm = player.sequenceBpm.load();
        noteViewer.setSequence (&player.playbackSequence, previewLengthSeconds);

        previewSequence = matchedPairs::sortedCopy (player.playbackSequence);
        previewMirrorsPlayer = true;
    }

    if (previewLengthSeconds > 0.0)
    {
        previewProgress = player.playbackPosition.load();
        noteViewer.playPosition = previewProgress;
        noteViewer.repaint();
    }
}
} // namespace corvanta
