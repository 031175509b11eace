#include "editor/CorvantaEditor.h"

namespace corvanta
{
namespace
{
    // The audio is heard about one and a half blocks after the player has passed it.
    constexpr double displayLagBlocks = 1.5;
} // namespace

void CorvantaEditor::timerCallback()
{
    spinnerPhase = (spinnerPhase + 1) % spinnerPhases;
    catalogue.timerStep();
    updatePlaybackDisplay();

    // With nothing walked, analysed or played, a tick would only move the phase of
    // spinners that no list shows: the timer rests until work arrives.
    if (! hasTickWork())
        stopTimer();
}

bool CorvantaEditor::hasTickWork() const
{
    return isPlaying || catalogue.walkPending() || ! catalogue.analysisQueue.empty() || catalogue.isAnalysingInBackground();
}

void CorvantaEditor::backgroundWorkQueued()
{
    if (! isTimerRunning())
        startTimer (timerIntervalMs);
}

void CorvantaEditor::updatePlaybackDisplay()
{
    if (! isPlaying || ! fileLoaded || previewSequence.getNumEvents() == 0)
        return;

    const double length = previewLengthSeconds > 0.0 ? previewLengthSeconds : 1.0;
    double position = 0.0;
    if (pluginProcessor != nullptr)
    {
        position = pluginProcessor->playbackPosition.load();
        const double sampleRate = pluginProcessor->currentSampleRate.load();
        if (sampleRate > 0.0)
            position = juce::jmax (0.0, position - pluginProcessor->currentBlockSize.load() * displayLagBlocks / sampleRate / length);
    }

    if (position > 1.0)
        return;

    noteViewer.playPosition = position;
    noteViewer.repaint();

    if (pluginProcessor != nullptr)
    {
        // The audio thread takes this lock every block: allocate before taking it.
        std::vector<int> sounding;
        sounding.reserve (128);
        {
            const std::lock_guard<std::mutex> lock (pluginProcessor->activeNotesLock);
            for (const auto& note : pluginProcessor->activeNotes)
                sounding.push_back (note.playedNote);
        }
        noteViewer.activeNotes = std::move (sounding);
        noteViewer.repaint();
    }

    previewProgress = position;
    fileList->repaint();
}
} // namespace corvanta
