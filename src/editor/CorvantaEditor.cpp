/*
 * Builds, styles, lays out and paints the browser's controls. The constructor makes both list
 * models before addControls, because the library list and the file list are handed raw model
 * pointers while they are built. addTransportControls does the same for the bottom row.
 * Construction then sizes the window and reads the stored state. resized picks between two
 * layouts: the normal one with sidebar, search row, filter row, transport row, note viewer and
 * file list, and the expanded one, where the note viewer fills the window.
 * setExpandableControlsVisible shows or hides one fixed set of controls to switch between them.
 */
#include "editor/CorvantaEditor.h"

#include "catalogue/SortFiles.h"

#include "editor/InterfaceGlyphs.h"
#include "editor/QuantizeMenu.h"
#include "editor/TransposePresets.h"

namespace corvanta
{
namespace
{
    namespace colours
    {
        // Colours are ARGB words; every entry has alpha 0xff, so all are opaque.
        constexpr juce::uint32 background = 0xff1a1a1a;
        constexpr juce::uint32 sidebar = 0xff252525;
        constexpr juce::uint32 divider = 0xff3a3a3a;
        constexpr juce::uint32 control = 0xff3a3a3a;
        constexpr juce::uint32 controlOn = 0xff5a5a5a;
        constexpr juce::uint32 field = 0xff2a2a2a;
        constexpr juce::uint32 list = 0xff1e1e1e;
        constexpr juce::uint32 outline = 0xff444444;
        constexpr juce::uint32 focus = 0xff0078d4;
        constexpr juce::uint32 grey = 0xff808080;
        constexpr juce::uint32 lightGrey = 0xffd3d3d3;
        constexpr juce::uint32 orange = 0xffffa500;
        constexpr juce::uint32 cyan = 0xff00ffff;
    } // namespace colours

    // paint and layOutNormal both use this width: the sidebar band and the library controls take x
    // 0..199, and the 1-pixel divider sits at x 200.
    constexpr int sidebarWidth = 200;

    // Each button chooses only its idle text colour (cyan for play, white for previous and next);
    // the remaining colours are shared.
    void styleTransportButton (juce::TextButton& button, juce::uint32 textOff)
    {
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (colours::control));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (colours::controlOn));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (textOff));
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }

    // The item ids come from SortIds; readUIState later selects a stored id directly, so stored
    // sort options must match these ids.
    void addSortItems (juce::ComboBox& box)
    {
        box.addItem ("Sort: Scale", SortIds::scale);
        box.addItem ("Sort: Duration", SortIds::duration);
        box.addItem ("Sort: Name", SortIds::name);
    }
} // namespace

// The catalogue is given this editor through the private CatalogueHost base. pluginProcessor comes
// from a dynamic_cast, so it is null for any other processor type, and every use below checks it.
CorvantaEditor::CorvantaEditor (juce::AudioProcessor& owner)
    : juce::AudioProcessorEditor (owner)
    , catalogue (static_cast<CatalogueHost&> (*this))
    , pluginProcessor (dynamic_cast<TessaroDetector::TessaroPlugin*> (&owner))
{
    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);

    librariesLabel.setText ("Libraries", juce::dontSendNotification);
    librariesLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    // Both models must exist before addControls, which passes libraryListModel.get() and
    // fileListModel.get() to the list boxes; any earlier order would hand them null.
    libraryListModel = std::make_unique<LibraryListModel> (*this);
    fileListModel = std::make_unique<FileListModel> (*this);
    addControls();
    installHandlers();

    // setSize triggers resized, which dereferences fileList; it only works here because
    // addControls has already created it.
    setSize (defaultWidth, defaultHeight);

    if (pluginProcessor != nullptr)
    {
        setPlayingDisplay (pluginProcessor->isPlaying.load());
        // A file the player already holds becomes the catalogue's pending selection; an empty path
        // leaves the pending selection untouched.
        if (pluginProcessor->loadedFilePath.isNotEmpty())
            catalogue.pendingSelectedPath = pluginProcessor->loadedFilePath;
    }

    Catalogue::removeLeftoverTemporaryFiles();
    readUIState();
    loadLibraries();
    catalogue.readFavorites();
    catalogue.readRecentlyPlayed();
    startTimer (timerIntervalMs);
}

CorvantaEditor::~CorvantaEditor()
{
    // The worker stops after its step in progress; its result is never applied.
    previewLoader.cancelAll();
    saveUIState();
    saveFileCache();
    saveLibraries();
    stopTimer();
    // The look is detached from the component while lookAndFeel, the first-declared member, is
    // still alive, so the component is not left pointing at a destroyed LookAndFeel.
    setLookAndFeel (nullptr);
}

void CorvantaEditor::addControls()
{
    librariesLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (librariesLabel);

    addLibraryButton.setButtonText ("+ Add Library");
    addAndMakeVisible (addLibraryButton);

    libraryList.setModel (libraryListModel.get());
    libraryList.setColour (juce::ListBox::backgroundColourId, juce::Colour (colours::field));
    libraryList.setRowHeight (28);
    addAndMakeVisible (libraryList);

    fileCountLabel.setText ("0 files", juce::dontSendNotification);
    fileCountLabel.setColour (juce::Label::textColourId, juce::Colour (colours::grey));
    addAndMakeVisible (fileCountLabel);

    // These first selections notify asynchronously, so each handler runs once after the
    // constructor has returned, in the order they are made here.
    keyFilterCombo.addItem (allKeysText, 1);
    keyFilterCombo.setSelectedId (1);
    addAndMakeVisible (keyFilterCombo);

    tagFilterCombo.addItem (allTagsText, 1);
    tagFilterCombo.setSelectedId (1);
    addAndMakeVisible (tagFilterCombo);

    addSortItems (sortCombo);
    sortCombo.setSelectedId (SortIds::scale);
    addAndMakeVisible (sortCombo);

    addQuantizeItems (quantizeCombo);
    quantizeCombo.setSelectedId (kQuantizeOffId);
    quantizeCombo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (colours::control));
    addAndMakeVisible (quantizeCombo);

    searchBox.setTextToShowWhenEmpty ("Search files, keys, instruments...", juce::Colour (colours::grey));
    searchBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (colours::field));
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (colours::outline));
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (colours::focus));
    searchBox.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    searchBox.setFont (juce::Font (14.0f));
    searchBox.setJustification (juce::Justification::centredLeft);
    addAndMakeVisible (searchBox);

    // fileList is created here, not as a plain member. resized and setExpandableControlsVisible
    // use it, so neither may run before this line.
    fileList = std::make_unique<DraggableListBox> ("Files", fileListModel.get());
    fileList->setColour (juce::ListBox::backgroundColourId, juce::Colour (colours::list));
    fileList->setRowHeight (32);
    // Only one file row can be selected at a time.
    fileList->setMultipleSelectionEnabled (false);
    fileList->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (*fileList);

    addTransportControls();

    velocityLabel.setText ("Velocity:", juce::dontSendNotification);
    velocityLabel.setFont (juce::Font (12.0f));
    velocityLabel.setColour (juce::Label::textColourId, juce::Colour (colours::lightGrey));
    velocityLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (velocityLabel);

    velocitySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    velocitySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Velocity is a percentage from 0 to 200 in whole steps. Moving from the slider's initial 0 to
    // 100 is a change, so it queues one asynchronous notification, just like the combo selections
    // above.
    velocitySlider.setRange (0.0, 200.0, 1.0);
    velocitySlider.setValue (defaultVelocityPercent);
    velocitySlider.setColour (juce::Slider::trackColourId, juce::Colour (colours::control));
    velocitySlider.setColour (juce::Slider::thumbColourId, juce::Colour (colours::orange));
    velocitySlider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    velocitySlider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (colours::field));
    velocitySlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (colours::outline));
    addAndMakeVisible (velocitySlider);

    noteViewer.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    addAndMakeVisible (noteViewer);
    noteViewer.onExpand = [this]
    { toggleExpanded(); };
    // A seek is ignored until a file is loaded and a player is present. Otherwise it passes true,
    // so clicking the roll while stopped also starts playback.
    noteViewer.onSeek = [this] (double fraction)
    {
        if (fileLoaded && pluginProcessor != nullptr)
            applySeekToPosition (fraction, true);
    };

    settingsButton.setButtonText (glyphs::settings());
    settingsButton.setColour (juce::TextButton::buttonColourId, juce::Colour (colours::control));
    settingsButton.setColour (juce::TextButton::textColourOffId, juce::Colour (colours::lightGrey));
    settingsButton.setTooltip ("Settings");
    addAndMakeVisible (settingsButton);
}

void CorvantaEditor::addTransportControls()
{
    playButton.setButtonText (glyphs::play());
    styleTransportButton (playButton, colours::cyan);
    addAndMakeVisible (playButton);

    prevButton.setButtonText (glyphs::previous());
    styleTransportButton (prevButton, 0xffffffff);
    prevButton.setTooltip ("Previous Track");
    addAndMakeVisible (prevButton);

    nextButton.setButtonText (glyphs::next());
    styleTransportButton (nextButton, 0xffffffff);
    nextButton.setTooltip ("Next Track");
    addAndMakeVisible (nextButton);

    dragToDAWButton.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    dragToDAWButton.setTooltip ("Drag this to your DAW or Finder to export the MIDI file");
    addAndMakeVisible (dragToDAWButton);

    const auto presetTexts = transposePresetTexts();
    for (int i = 0; i < presetTexts.size(); ++i)
        transposeCombo.addItem (presetTexts[i], i + 1);
    // This selection sends no notification, so unlike the filter, sort and quantise boxes, the
    // transpose handler does not run after construction.
    transposeCombo.setSelectedId (transposePresetId (0), juce::dontSendNotification);
    transposeCombo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (colours::control));
    transposeCombo.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    transposeCombo.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    transposeCombo.setTooltip ("Transpose in semitones");
    addAndMakeVisible (transposeCombo);

    // Both step buttons share the control background and white text.
    for (auto* button : { &transposeUpButton, &transposeDownButton })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (colours::control));
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    }
    transposeUpButton.setButtonText ("+");
    transposeUpButton.setTooltip ("+1 semitone");
    addAndMakeVisible (transposeUpButton);
    transposeDownButton.setButtonText ("-");
    transposeDownButton.setTooltip ("-1 semitone");
    addAndMakeVisible (transposeDownButton);
}

// Only fields present in the stored state are applied. The search text is set without a change
// message. The sort id is set silently; the asynchronous sort notification queued in addControls
// is still pending, so the sort handler later runs once and reads the restored option.
void CorvantaEditor::readUIState()
{
    const auto stored = catalogue.readUIState();
    if (stored.hasSearchText)
        searchBox.setText (stored.searchText, false);
    // Ids below 1 are never items, so such a stored value keeps the default Scale order.
    if (stored.hasSortOption && stored.sortOption >= 1)
        sortCombo.setSelectedId (stored.sortOption, juce::dontSendNotification);
}

//==============================================================================
void CorvantaEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (colours::background));
    g.setColour (juce::Colour (colours::sidebar));
    g.fillRect (0, 0, sidebarWidth, getHeight());

    // The divider at x 200 matches the one pixel layOutNormal skips after the sidebar.
    if (getHeight() > 0)
    {
        g.setColour (juce::Colour (colours::divider));
        g.fillRect (sidebarWidth, 0, 1, getHeight());
    }
}

void CorvantaEditor::resized()
{
    // Both layouts start from the full local bounds, so switching modes needs only a fresh
    // resized.
    if (pianoRollExpanded)
        layOutExpanded (getLocalBounds());
    else
        layOutNormal (getLocalBounds());
}

// Worked example at 1200 by 750: the sidebar takes 200, the divider 1, and main is 999 wide. The
// top row, inset by 8 and 6, is 983 by 28: settings 32, a 6 gap, and search 945. The transport row
// is 983 by 32. The left group takes 32+2+40+2+32+4+85 = 197 and the right group 136+8+145+4+80+50
// = 423, leaving 363 unused. The file list gets 750−40−32−40−240 = 398 of height, less its 4-pixel
// margins.
void CorvantaEditor::layOutNormal (juce::Rectangle<int> area)
{
    auto sidebar = area.removeFromLeft (sidebarWidth);
    auto heading = sidebar.removeFromTop (30);
    librariesLabel.setBounds (heading.removeFromLeft (100).reduced (8, 4));
    addLibraryButton.setBounds (heading.reduced (4, 4));
    libraryList.setBounds (sidebar.reduced (4, 4));

    area.removeFromLeft (1);
    auto main = area;

    auto topRow = main.removeFromTop (40).reduced (8, 6);
    settingsButton.setBounds (topRow.removeFromRight (32));
    topRow.removeFromRight (6);
    searchBox.setBounds (topRow);

    auto filterRow = main.removeFromTop (32).reduced (8, 0);
    fileCountLabel.setBounds (filterRow.removeFromLeft (70).reduced (0, 2));
    keyFilterCombo.setBounds (filterRow.removeFromLeft (105).reduced (2, 4));
    tagFilterCombo.setBounds (filterRow.removeFromLeft (100).reduced (2, 4));
    sortCombo.setBounds (filterRow.removeFromLeft (110).reduced (2, 4));

    auto transport = main.removeFromBottom (40).reduced (8, 4);
    prevButton.setBounds (transport.removeFromLeft (32));
    transport.removeFromLeft (2);
    playButton.setBounds (transport.removeFromLeft (40));
    transport.removeFromLeft (2);
    nextButton.setBounds (transport.removeFromLeft (32));
    transport.removeFromLeft (4);
    dragToDAWButton.setBounds (transport.removeFromLeft (85));

    // The group's width follows the row height so the buttons come out square: height 32 gives
    // 2·32+72 = 136 wide; after the 2-pixel inset it is 28 tall, so each step button is 28 by 28
    // and the combo gets 80.
    auto transposeGroup = transport.removeFromRight (transport.getHeight() * 2 + 72).reduced (0, 2);
    transposeDownButton.setBounds (transposeGroup.removeFromLeft (transposeGroup.getHeight()));
    transposeUpButton.setBounds (transposeGroup.removeFromRight (transposeGroup.getHeight()));
    transposeCombo.setBounds (transposeGroup);
    transport.removeFromRight (8);
    quantizeCombo.setBounds (transport.removeFromRight (145));
    transport.removeFromRight (4);
    velocitySlider.setBounds (transport.removeFromRight (80).reduced (0, 2));
    velocityLabel.setBounds (transport.removeFromRight (50));

    noteViewer.setBounds (main.removeFromBottom (240).reduced (4, 4));
    fileList->setBounds (main.reduced (4, 4));

    // Controls hidden by the expanded layout are shown again here; the normal layout always leaves
    // them visible.
    setExpandableControlsVisible (true);
}

void CorvantaEditor::layOutExpanded (juce::Rectangle<int> area)
{
    // The track and transpose buttons keep their place under the viewer, which covers them.
    setExpandableControlsVisible (false);
    // Only the viewer gets new bounds; the hidden controls keep the bounds from the last normal
    // layout.
    noteViewer.setBounds (area.reduced (4, 4));
}

void CorvantaEditor::setExpandableControlsVisible (bool visible)
{
    // This set leaves out the previous, next, drag, and transpose step buttons, so they stay
    // visible in both layouts. fileList.get() must already be non-null when this runs.
    juce::Component* hidden[] { &librariesLabel, &addLibraryButton, &libraryList, &searchBox, &fileCountLabel, &keyFilterCombo, &tagFilterCombo, &sortCombo, &velocitySlider, &velocityLabel, &playButton, &transposeCombo, &quantizeCombo, fileList.get(), &settingsButton };
    for (auto* component : hidden)
        component->setVisible (visible);
}
} // namespace corvanta
