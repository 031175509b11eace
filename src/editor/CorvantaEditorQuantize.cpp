#include "editor/CorvantaEditor.h"

#include "analysis/MidiFileReader.h"
#include "editor/QuantizeMenu.h"
#include "playback/QuantizeSequence.h"

#include <optional>

namespace corvanta
{
void CorvantaEditor::onQuantizeChosen()
{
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

    // Read again for every grid, so that grids never compound; a file that is gone or does
    // not parse leaves the preview as it is. The file as read is let go before the player
    // copies the result and the roll lays it out.
    auto quantized = [&path, grid]() -> std::optional<quantize::QuantizedPreview>
    {
        juce::MidiFile file;
        if (! midiFileReader::readFile (juce::File (path), file))
            return {};
        return quantize::quantizeForPreview (file, *grid);
    }();
    if (! quantized)
        return;

    // The unquantised preview starts at its first note, the quantised one at the file's own
    // time 0: playback that goes on moves by the difference, so the music does not jump.
    const double timeShift = isQuantized ? 0.0 : quantized->unsnappedFirstNoteSeconds;

    previewSequence = std::move (quantized->sequence);
    previewLengthSeconds = quantized->lengthSeconds;
    previewProgress = 0.0;

    if (pluginProcessor != nullptr)
    {
        if (isPlaying)
        {
            pluginProcessor->loadPlaybackSequenceContinuing (previewSequence, previewLengthSeconds, previewBpm, path, timeShift);
            pluginProcessor->isPlaying = true;
        }
        else
        {
            pluginProcessor->loadPlaybackSequence (previewSequence, previewLengthSeconds, previewBpm, path);
        }
    }

    noteViewer.setSequence (&previewSequence, previewLengthSeconds);
    isQuantized = true;
}
} // namespace corvanta
