#pragma once

#include "editor/PianoRollLayerRenderer.h"
#include "editor/PianoRollNotes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace corvanta
{
/** The piano roll: a key gutter with the sounding keys lit, one bar per note coloured by
    velocity, the playhead, the sounding chord, the note under the mouse and an expand button.

    The owner sets the callbacks, hands it a sequence (times in seconds, not owned) and, while
    playing, writes playPosition and activeNotes and repaints it.
    @code
    viewer.onSeek = [this] (double fraction) { seekTo (fraction); };
    viewer.setSequence (&previewSequence, lengthSeconds);
    viewer.playPosition = 0.25;
    viewer.activeNotes = { 60, 64, 67 };
    viewer.repaint();
    @endcode
*/
class MIDINoteViewer : public juce::Component
{
public:
    static constexpr int gutterWidth = PianoRollLayerView::gutterWidth;
    static constexpr float minZoom = 0.5f;
    static constexpr float maxZoom = 32.0f;

    MIDINoteViewer();
    ~MIDINoteViewer() override;

    /** Called when the expand button is pressed. */
    std::function<void()> onExpand;

    /** Called with a position fraction 0..1 on a left click in the roll. */
    std::function<void (double)> onSeek;

    /** The notes shown, not owned; must outlive its use here. */
    const juce::MidiMessageSequence* sequence = nullptr;
    double sequenceLength = 1.0; // seconds, never 0 or below
    double playPosition = 0.0; // fraction of sequenceLength; drawn only within 0..1
    int minNote = 127;
    int maxNote = 0;
    int hoveredNote = -1;
    juce::Point<int> lastMousePosition;
    float zoom = 1.0f;
    float scrollOffset = 0.0f; // seconds shown at the left edge of the roll
    float velocityScale = 1.0f;
    std::vector<int> activeNotes; // the player's played notes
    bool isExpanded = false;
    juce::Rectangle<int> expandButtonBounds;

    /** How the bars are put on screen; every way gives the same pixels. */
    enum class NoteDrawing
    {
        cachedLayer, // background, lanes and bars kept in an image, remade only when they change
        visibleOnly, // every paint draws the bars that reach into the roll
        everyNote // every paint tests every bar
    };
    NoteDrawing noteDrawing = NoteDrawing::cachedLayer;

    /** From this many bars in view (a bar covering many pixels counting as more) the cached
        layer is drawn on a thread of its own; until it is delivered the roll shows the last
        layer it had, fitted to the new view. A hover change is drawn in place while the bars it
        redraws count fewer than this. */
    size_t backgroundLayerBars = 20000;

    /** True while a layer drawn elsewhere is still awaited. */
    bool isNoteLayerPending() const noexcept { return layerRenderer.isRendering(); }

    /** True when the bars are those of this sequence as it is now, so no paint builds them. */
    bool hasBarsOf (const juce::MidiMessageSequence* shown) const noexcept { return notes.isFrom (shown); }

    /** Shows a new sequence (or none), resets zoom and scroll and picks the key range.
        A length of 0 or below is taken as 1 second. The bars are built at the next paint; until
        the new note layer is drawn the roll shows the last one it had, fitted to the new view. */
    void setSequence (const juce::MidiMessageSequence* newSequence, double lengthSeconds);

    /** The same with the bars already built (on a worker, say) from this sequence, so nothing
        here visits its events; bars from another sequence are rebuilt as by the other overload. */
    void setSequence (const juce::MidiMessageSequence* newSequence, double lengthSeconds, PianoRollNotes prebuiltBars);

    /** "C4" for 60, "C-1" for 0. */
    static juce::String getNoteNameFromMidi (int noteNumber);

    /** The chord or interval the notes make ("C", "Dm", "C(tri)"), or their names. */
    static juce::String detectChordName (const std::vector<int>& notes);

    /** The colour of a note bar of this velocity with the velocity factor applied. */
    static juce::Colour noteColour (int velocity, float velocityFactor);

    /** Where the hover tooltip is drawn for hoveredNote at lastMousePosition: right of and
        above the pointer, flipped left near the right edge and below near the top. */
    juce::Rectangle<int> getTooltipBounds() const;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& event, float scaleFactor) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    bool hasEvents() const noexcept;
    void showSequence (const juce::MidiMessageSequence* newSequence, double lengthSeconds);
    void pickKeyRange (int lowest, int highest);
    void zoomAbout (float mouseX, float newZoom);
    bool refreshNotes();

    /** The roll's geometry as shown now, for painting and hit-testing alike. */
    PianoRollLayerView layerView() const noexcept;
    void paintKeys (juce::Graphics& g, const PianoRollLayerView& view) const;
    void paintPreviousLayer (juce::Graphics& g, const PianoRollLayerView& view) const;
    bool updateNoteLayer (const PianoRollLayerView& view);
    void noteLayerRendered (std::uint64_t generation);
    void paintChordLabel (juce::Graphics& g, int gutter) const;
    void paintTooltip (juce::Graphics& g) const;
    void paintExpandButton (juce::Graphics& g) const;

    PianoRollNotes notes;
    juce::Image noteLayer;
    std::optional<PianoRollLayerView> noteLayerState;
    // The layer was drawn from bars since replaced: it only stands in until the next is drawn.
    bool noteLayerOutdated = false;
    // Declared after the bars it reads, so it stops before they go.
    PianoRollLayerRenderer layerRenderer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDINoteViewer)
};
} // namespace corvanta
