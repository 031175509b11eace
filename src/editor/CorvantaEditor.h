#pragma once

#include "analysis/MidiTempo.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueHost.h"
#include "editor/DragToDAWButton.h"
#include "editor/DraggableListBox.h"
#include "editor/EditorLookAndFeel.h"
#include "editor/FileListModel.h"
#include "editor/LibraryListModel.h"
#include "editor/MIDINoteViewer.h"
#include "editor/PreviewLoader.h"
#include "editor/RepickableComboBox.h"
#include "playback/TessaroPlugin.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvanta
{
/** The whole browser: the player's editor, the owner of the catalogue and of every control.

    Construction builds the controls, reads "uistate.json", loads the libraries and the file
    cache, marks favourites, reads the recently played list and starts the 20 ms timer. Once
    the message loop runs, the key filter, tag filter, sort, quantise and velocity handlers
    each run once, in that order. Destruction writes "uistate.json", "filecache.json" and
    "libraries.json", in that order, while the player still holds its loaded path, so the
    player must outlive the editor.

    The window sets deviceManager, volumeCallback, currentVolume and drumModeCallback right
    after construction; nothing in the constructor relies on them.

    Controls and state are public: the list models, the window and the tests reach them
    directly. Everything runs on the message thread.
*/
class CorvantaEditor : public juce::AudioProcessorEditor,
                       public juce::Timer,
                       public juce::DragAndDropContainer,
                       private CatalogueHost
{
public:
    using MIDIFileInfo = corvanta::MIDIFileInfo;
    using Library = corvanta::Library;

    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 750;
    static constexpr int timerIntervalMs = 20;
    static constexpr int spinnerPhases = 8;
    static constexpr int defaultVelocityPercent = 100;

    explicit CorvantaEditor (juce::AudioProcessor& owner);
    ~CorvantaEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;

    //==============================================================================
    // Preview control

    /** Makes a row of filteredFiles the previewed file; a row outside the list does nothing. */
    void selectAndPreview (int row);

    /** Resets quantise, transpose and velocity, then loads the file of selectedFileIndex into
        the piano roll and the player. A missing or unopenable file keeps the previous preview. */
    void loadSelectedFile();

    /** True when the player holds this record's file. The list keeps a row number while
        another record moves into it, so the selected row need not be the previewed file. */
    bool isPreviewedFile (const MIDIFileInfo& record) const;

    /** Moves playback to fraction of the length; starts playing when asked and stopped. */
    void applySeekToPosition (double fraction, bool startIfStopped);

    /** Shows transposeSemitones in the transpose box without notification. */
    void updateTransposeComboSelection();

    //==============================================================================
    // Catalogue operations, applied to the controls

    void sortFiles() override;
    void filterFiles() override;
    void updateKeyFilterFromDetectedScales();
    void updateTagFilter();
    void saveUIState();
    void saveLibraries();
    void saveFileCache();
    void saveFavorites();
    void loadLibraries();
    void scanLibrary (size_t libraryIndex);

    /** Where "+ Add Library" opens its chooser: the user's music folder when it exists,
        else the home folder. */
    static juce::File libraryChooserFolder();

    /** The sidebar row clicked: shows that library view, filters and saves the UI state. */
    void selectLibraryView (int viewIndex);

    //==============================================================================
    // Members, in the order their lifetimes rely on: each list box goes before its model,
    // and the look outlasts every control that uses it.

    EditorLookAndFeel lookAndFeel;
    std::unique_ptr<LibraryListModel> libraryListModel;
    std::unique_ptr<FileListModel> fileListModel;
    juce::TextButton addLibraryButton;
    juce::Label librariesLabel;
    juce::ListBox libraryList { "Libraries" };
    juce::Label fileCountLabel;
    juce::ComboBox keyFilterCombo;
    juce::ComboBox tagFilterCombo;
    RepickableComboBox sortCombo; // picking the shown order again reverses it
    int lastSortId = 0;
    bool sortAscending = true;
    juce::ComboBox quantizeCombo;
    juce::TextEditor searchBox;
    std::unique_ptr<DraggableListBox> fileList;
    juce::TextButton prevButton;
    juce::TextButton playButton;
    juce::TextButton nextButton;
    DragToDAWButton dragToDAWButton;
    juce::TextButton settingsButton;
    juce::ComboBox transposeCombo;
    juce::TextButton transposeUpButton;
    juce::TextButton transposeDownButton;
    int transposeSemitones = 0; // shown value, -36..36
    bool isPlaying = false;
    juce::Slider velocitySlider;
    juce::Label velocityLabel;
    MIDINoteViewer noteViewer;
    bool pianoRollExpanded = false;

    /** Libraries, records, the filtered list, recently played files, the walk and the
        analysis queue. */
    Catalogue catalogue;
    int spinnerPhase = 0;
    bool suppressSelectionChange = false;

    bool fileLoaded = false;
    /** previewSequence is what the player was last given (by this editor), so the roll already
        shows the player's sequence. */
    bool previewMirrorsPlayer = false;
    bool isQuantized = false;
    double previewBpm = midiTempo::defaultBpm;
    double previewLengthSeconds = 0.0;
    double previewProgress = 0.0;
    juce::MidiMessageSequence previewSequence;
    std::unique_ptr<juce::FileChooser> libraryChooser;

    /** The player, not owned; null when the editor was given another kind of processor. */
    TessaroDetector::TessaroPlugin* pluginProcessor = nullptr;
    juce::AudioDeviceManager* deviceManager = nullptr;
    std::function<void (float)> volumeCallback;
    float currentVolume = 1.0f;
    std::function<void (bool)> drumModeCallback;

    /** Files from this size up are read, quantised and copied for the player beside the
        window; smaller ones directly. */
    juce::int64 workerFileBytes = PreviewLoader::defaultWorkerFileBytes;

    /** Reads large files for the preview and quantise. While it loads a preview the player
        still holds, and plays, the file before: its loadedFilePath names that file until the
        result is installed, while the catalogue (selection restore, the stores) is told the
        file being loaded, the user's latest choice. */
    PreviewLoader previewLoader { [this] (PreviewLoader::Result& result)
                                  { previewReady (result); } };

    /** Without one, JUCE never shows the controls' tooltips; a desktop window of its own, so
        it adds no child to the layout. */
    juce::TooltipWindow tooltipWindow { nullptr, 700 };

private:
    void addControls();
    void addTransportControls();
    void installHandlers();
    void readUIState();
    void layOutNormal (juce::Rectangle<int> area);
    void layOutExpanded (juce::Rectangle<int> area);
    void setExpandableControlsVisible (bool visible);

    void togglePlay();
    void previewPrevious();
    void previewNext();
    void onSortChanged();
    void stepTranspose (int delta);
    void onTransposeChosen();
    void onQuantizeChosen();
    void onVelocityChanged();
    void toggleExpanded();
    void addLibrary();

    bool readsBesideWindow (const juce::File& file) const;
    void previewReady (PreviewLoader::Result& result);
    void takePreviewSequence (juce::MidiMessageSequence&& sequence, PianoRollNotes& bars);
    void applyPreview (juce::MidiMessageSequence&& sequence,
                       double bpm,
                       double lengthSeconds,
                       TessaroDetector::TessaroPlugin::PreparedSequence&& playerCopy,
                       PianoRollNotes&& bars,
                       const juce::String& path);
    void applyQuantized (juce::MidiMessageSequence&& sequence,
                         double lengthSeconds,
                         double unsnappedFirstNoteSeconds,
                         TessaroDetector::TessaroPlugin::PreparedSequence&& playerCopy,
                         PianoRollNotes&& bars,
                         const juce::String& path);
    void showPreviewInRoll (PianoRollNotes&& bars);

    void setPlayingDisplay (bool playing);
    void showPlaybackStopped();
    void setPlayerTranspose (int semitones);
    void requestAllNotesOff();
    void selectRowSilently (int row);
    void adoptPlayerSequence();
    void applyFilterMenu (juce::ComboBox& box, const FilterMenu& menu);
    void updatePlaybackDisplay();
    bool hasTickWork() const;
    int firstSelectedFileRow() const;
    int lastSelectedFileRow() const;
    int numFileRows() const;

    // CatalogueHost
    juce::String getLoadedFilePath() const override;
    void updateFilterMenus() override;
    void libraryListContentChanged() override;
    void repaintLibraryList() override;
    void repaintFileList() override;
    void selectRowForWalk (int row) override;
    void backgroundWorkQueued() override;
    void revealFolder (const juce::File& folder) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvantaEditor)
};
} // namespace corvanta
