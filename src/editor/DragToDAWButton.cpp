#include "editor/DragToDAWButton.h"

#include "analysis/MidiFileReader.h"

#include <cmath>

namespace corvanta
{
void DragToDAWButton::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void DragToDAWButton::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void DragToDAWButton::mouseDrag (const juce::MouseEvent& e)
{
    if (isDragging)
        return;

    const auto distance = std::round (e.position.getDistanceFrom (e.mouseDownPosition));
    if (distance <= (float) dragThresholdPixels || filePath.isEmpty())
        return;

    // One attempt per press, whether or not a drag can start.
    isDragging = true;

    // A relative path would name a file relative to wherever the program was started.
    if (! juce::File::isAbsolutePath (filePath))
        return;

    // Only a regular file is offered: a folder, a pipe or a device is not a MIDI file.
    const juce::File file (filePath);
    if (midiFileReader::isRegularFile (file) && juce::DragAndDropContainer::findParentDragContainerFor (this) != nullptr)
        startExternalDrag (dragNameOf (file));
}

void DragToDAWButton::mouseUp (const juce::MouseEvent&)
{
    isDragging = false;
}

void DragToDAWButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (juce::Colour (isHovered ? 0xff4a6a4a : 0xff3a5a3a));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (juce::Colour (0xff5a8a5a));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 4.0f, 1.0f);
    g.setColour (juce::Colour (0xff90ee90));
    g.setFont (12.0f);
    g.drawText ("Drag to DAW", getLocalBounds(), juce::Justification::centred, true);
}

juce::String DragToDAWButton::dragNameOf (const juce::File& file)
{
    // JUCE's X11 drag writes "file://" before a plain path without escaping it, so a blank
    // or a '#' would reach the drop target as a broken URI; a URI passes through as it is.
    return juce::URL (file).toString (false);
}

void DragToDAWButton::startExternalDrag (const juce::String& fileName)
{
    // The library's own file, not a copy, and never to be moved away from the library.
    juce::DragAndDropContainer::performExternalDragDropOfFiles (juce::StringArray (fileName), false);
}
} // namespace corvanta
