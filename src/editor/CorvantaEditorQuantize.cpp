#include "editor/CorvantaEditor.h"

#include "analysis/MidiFileReader.h"
#include "editor/QuantizeMenu.h"
#include "playback/QuantizeSequence.h"

#include <optional>

namespace corvanta
{
void CorvantaEditor::onQuantizeChosen()
{
    // The latest pick wins over one still being quantised.
    previewLoader.cancelQuantize();

    const int id = quantizeCombo.getSelectedId();
    if (id == kQuantizeOffId)
    {
        if (isQuantized)
            loadSelectedFile();
        return;
    }

    const int row = catalogue.selectedFileIndex;
    if (row < 0 || row >= numFileRows())
        return;

    const auto path = catalogue.filteredFiles[(size_t) row].fullPath;
    const auto* grid = QuantizeGrid::find (id);
    if (grid == nullptr || ! juce::File::isAbsolutePath (path))
        return;

    // Behind a preview still loading, so that it quantises what that load shows.
    const juce::File file (path);
    if (previewLoader.isLoadingPreview() || readsBesideWindow (file))
    {
        previewLoader.quantize (path, *grid);
        return;
    }

    // Read again for every grid, so that grids never compound; a file that is gone or does
    // not parse leaves the preview as it is. The file as read is let go before the player
    // copies the result and the roll lays it out.
    auto quantized = [&file, grid]() -> std::optional<quantize::QuantizedPreview>
    {
        juce::MidiFile midi;
        if (! midiFileReader::readFile (file, midi))
            return {};
        return quantize::quantizeForPreview (midi, *grid);
    }();
    if (! quantized)
        return;

    auto playerCopy = TessaroDetector::TessaroPlugin::prepareSequence (quantized->sequence);
    applyQuantized (std::move (quantized->sequence), quantized->lengthSeconds, quantized->unsnappedFirstNoteSeconds, std::move (playerCopy), {}, path);
}

void CorvantaEditor::applyQuantized (juce::MidiMessageSequence&& sequence,
                                     double lengthSeconds,
                                     double unsnappedFirstNoteSeconds,
                                     TessaroDetector::TessaroPlugin::PreparedSequence&& playerCopy,
                                     PianoRollNotes&& bars,
                                     const juce::String& path)
{
    // The unquantised preview starts at its first note, the quantised one at the file's own
    // time 0: playback that goes on moves by the difference, so the music does not jump.
    const double timeShift = isQuantized ? 0.0 : unsnappedFirstNoteSeconds;

    takePreviewSequence (std::move (sequence), bars);
    previewLengthSeconds = lengthSeconds;
    previewProgress = 0.0;

    if (pluginProcessor != nullptr)
    {
        previewMirrorsPlayer = true;
        if (isPlaying)
        {
            previewLoader.dispose (pluginProcessor->installSequenceContinuing (std::move (playerCopy), previewLengthSeconds, previewBpm, path, timeShift));
            pluginProcessor->isPlaying = true;
        }
        else
        {
            previewLoader.dispose (pluginProcessor->installSequence (std::move (playerCopy), previewLengthSeconds, previewBpm, path));
        }
    }

    showPreviewInRoll (std::move (bars));
    isQuantized = true;
}
} // namespace corvanta
