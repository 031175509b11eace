/*
 * Tests SettingsDialogComponent both directly and through the window that launch opens. The tests
 * cover sidebar layout with and without an audio device manager, the Help page's link buttons,
 * pixel checks of the Credits and Legal pages, the Clear Cache button and the audio settings
 * dialog. Recorded replaces the window's message-box and web-page hooks with ones that append to
 * string arrays, and points it at a fresh temporary data folder, so no real box or browser opens.
 * render installs InterfaceLookAndFeel only for one snapshot. inkColumns then reports which
 * columns hold non-background pixels, so layout is checked as column ranges with a few pixels of
 * slack.
 */
#include "dialogs/SettingsDialogComponent.h"
#include "dialogs/ProductInfo.h"
#include "dialogs/ScreenForDialogs.h"
#include "fixtures/UniqueTempFolder.h"
#include "platform/InterfaceFonts.h"
#include "platform/InterfaceLookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <vector>

namespace corvanta::test
{
namespace
{
    using Rect = juce::Rectangle<int>;
    using Tab = SettingsDialogComponent::Tab;

    // The content area's fill; isInk treats every other colour as drawn.
    constexpr juce::uint32 background = 0xff2a2a2a;

    /** A window whose message boxes and web pages are recorded, working in a folder of its own. */
    struct Recorded
    {
        explicit Recorded (juce::AudioDeviceManager* deviceManager, std::function<void (float)> volume = {}, float start = 1.0f)
            : window (deviceManager, std::move (volume), start)
        {
            // The hooks are replaced in the constructor, before any click can reach the defaults.
            window.showMessageBox = [this] (const juce::String& title, const juce::String& message)
            { boxes.add (title + "|" + message); };
            window.openWebPage = [this] (const juce::String& address)
            { pages.add (address); };
            // Clear Cache then works on this temporary folder, which the destructor deletes.
            window.dataFolder = folder;
        }

        ~Recorded() { folder.deleteRecursively(); }

        juce::File folder { makeUniqueTempFolder ("corvanta-settings") };
        SettingsDialogComponent window;
        juce::StringArray boxes, pages;
    };

    void click (juce::Button& button)
    {
        button.triggerClick();
        // triggerClick delivers its click through the message loop, so the loop is run briefly
        // before anything is checked.
        pump (20);
    }

    bool isInk (juce::Colour c) { return c != juce::Colour (background); }

    /** The columns in [x0, x1) of rows [y0, y1) that hold anything but the background. */
    juce::Range<int> inkColumns (const juce::Image& image, int x0, int x1, int y0, int y1)
    {
        // -1 means no inked column has been found yet.
        int first = -1, last = -1;
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                if (isInk (image.getPixelAt (x, y)))
                {
                    if (first < 0)
                        first = x;
                    last = x;
                    // One inked pixel is enough to mark a column, so the scan moves on to the next
                    // x.
                    break;
                }
        // Half-open result: ink only in columns 10 and 12 gives (10, 13). Gaps inside the span are
        // not reported, and no ink gives an empty range.
        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }

    /** Renders the window with the program's default look, as the application has it. */
    juce::Image render (SettingsDialogComponent& window)
    {
        InterfaceLookAndFeel lookAndFeel;
        // Installed only for this snapshot. The default is reset to nullptr before the local
        // look-and-feel is destroyed, and the window is told again, so it keeps no pointer to it.
        InterfaceLookAndFeel::setAsDefault (&lookAndFeel);
        window.sendLookAndFeelChange();
        auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        InterfaceLookAndFeel::setAsDefault (nullptr);
        window.sendLookAndFeelChange();
        return image;
    }
} // namespace

TEST (SettingsDialogComponent, SidebarWithAndWithoutADeviceManager)
{
    juce::AudioDeviceManager deviceManager;
    struct Case
    {
        juce::AudioDeviceManager* manager;
        int clearCacheTop;
    };
    // With a manager, the Audio Settings button takes the slot at y 152 and Clear Cache moves down
    // to 202. Without one, Clear Cache sits at 142.
    for (auto c : { Case { &deviceManager, 202 }, Case { nullptr, 142 } })
    {
        SCOPED_TRACE (c.manager != nullptr ? "with a device manager" : "without");
        Recorded r (c.manager);
        auto& w = r.window;

        EXPECT_EQ (w.getWidth(), 750);
        EXPECT_EQ (w.getHeight(), 500);
        const char* texts[] { "Credits", "Help", "Legal" };
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (w.tabButtons[i].getButtonText(), texts[i]);
            // Tabs are 36 pixels tall and 40 apart from y 12, giving tops at 12, 52 and 92.
            EXPECT_EQ (w.tabButtons[i].getBounds(), Rect (5, 12 + 40 * (int) i, 190, 36));
            EXPECT_EQ (w.tabButtons[i].getRadioGroupId(), 1);
            EXPECT_TRUE (w.tabButtons[i].getClickingTogglesState());
            // Only the first tab, Credits, starts switched on.
            EXPECT_EQ (w.tabButtons[i].getToggleState(), i == 0);
            EXPECT_EQ (w.tabButtons[i].findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff0078d4));
        }
        EXPECT_EQ (w.audioSettingsButton != nullptr, c.manager != nullptr);
        if (w.audioSettingsButton != nullptr)
        {
            EXPECT_EQ (w.audioSettingsButton->getButtonText(), "Audio Settings");
            EXPECT_EQ (w.audioSettingsButton->getBounds(), Rect (5, 152, 190, 36));
        }
        ASSERT_NE (w.clearCacheButton, nullptr);
        EXPECT_EQ (w.clearCacheButton->getButtonText(), "Clear Cache");
        EXPECT_EQ (w.clearCacheButton->getBounds(), Rect (5, c.clearCacheTop, 190, 36));
        EXPECT_EQ (w.clearCacheButton->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff8b4444));
        EXPECT_EQ (w.currentTab, Tab::Credits);
        EXPECT_EQ (w.currentVolume, 1.0f);
    }

    // Smaller than its sidebar: every cut stops at what is left.
    Recorded r (&deviceManager);
    // Narrower and shorter than the sidebar: widths become 120 minus two 5-pixel margins, giving
    // 110, and the third tab at y 92 keeps only 6 pixels of height.
    r.window.setSize (120, 100);
    EXPECT_EQ (r.window.tabButtons[0].getBounds(), Rect (5, 12, 110, 36));
    EXPECT_EQ (r.window.tabButtons[2].getBounds(), Rect (5, 92, 110, 6));
    EXPECT_EQ (r.window.clearCacheButton->getHeight(), 0);
    // Painting a window this small must not fail. The image itself is not inspected.
    r.window.createComponentSnapshot (r.window.getLocalBounds());
}

TEST (SettingsDialogComponent, PagesShowTheLinkButtonsOnlyOnHelpAndTheLinksOpenTheirPages)
{
    Recorded r (nullptr);
    auto& w = r.window;
    // Pointers in the same order as the expected texts and addresses below, so index i pairs them.
    auto links = { &w.websiteButton, &w.tutorialsButton, &w.manualButton, &w.forumButton, &w.faqButton };

    const auto linksVisible = [&]
    {
        int visible = 0;
        for (auto* b : links)
            visible += b->isVisible() ? 1 : 0;
        return visible;
    };
    // The Credits page starts with no link shown.
    EXPECT_EQ (linksVisible(), 0);

    click (w.tabButtons[1]);
    EXPECT_EQ (w.currentTab, Tab::Help);
    EXPECT_TRUE (w.tabButtons[1].getToggleState());
    EXPECT_FALSE (w.tabButtons[0].getToggleState());
    EXPECT_EQ (linksVisible(), 5);

    const juce::String site = ProductInfo::siteAddress();
    struct Link
    {
        const char* text;
        juce::String address;
    };
    const Link expected[] { { "Our Website", site }, { "Video Tutorials", site + "/tutorials" }, { "Open Manual", site + "/manual" }, { "Community Forum", site + "/forum" }, { "FAQ", site + "/faq" } };
    int i = 0;
    for (auto* b : links)
    {
        SCOPED_TRACE (expected[i].text);
        EXPECT_EQ (b->getButtonText(), expected[i].text);
        // Links are stacked 55 pixels apart from y 100, at x 375.
        EXPECT_EQ (b->getBounds(), Rect (375, 100 + 55 * i, 200, 40));
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff0078d4));
        // Cleared before each click, so exactly one recorded address proves which page that button
        // opened.
        r.pages.clear();
        click (*b);
        EXPECT_EQ (r.pages, juce::StringArray (expected[i].address));
        ++i;
    }

    // The button already on: nothing changes.
    click (w.tabButtons[1]);
    EXPECT_EQ (w.currentTab, Tab::Help);
    EXPECT_TRUE (w.tabButtons[1].getToggleState());

    // A short, narrow window: the first link keeps to the formula's corner.
    w.setSize (200, 100);
    EXPECT_EQ (w.websiteButton.getBounds(), Rect (140, 60, 200, 40));

    // Restores the full size before the remaining tab checks.
    w.setSize (750, 500);
    click (w.tabButtons[2]);
    EXPECT_EQ (w.currentTab, Tab::Legal);
    EXPECT_EQ (linksVisible(), 0);
    click (w.tabButtons[0]);
    EXPECT_EQ (w.currentTab, Tab::Credits);
    EXPECT_EQ (linksVisible(), 0);
    // Neither the links nor tab changes open a message box.
    EXPECT_TRUE (r.boxes.isEmpty());
}

TEST (SettingsDialogComponent, CreditsPageRendersTheLogoNameAndRows)
{
    Recorded r (nullptr);
    auto& w = r.window;
    ASSERT_TRUE (w.logoImage.isValid()) << "the compiled-in logo decodes";
    EXPECT_EQ (w.logoImage.getWidth(), 1024);
    EXPECT_EQ (w.logoImage.getHeight(), 1024);

    // Checks the fonts hold every glyph used, so the pixel measurements below measure real text.
    for (const auto& text : { juce::String ("Corvanta"), juce::String ("Version:"), juce::String ("1.0.8"), juce::String ("Build Date:"), ProductInfo::buildDate() })
        EXPECT_TRUE (InterfaceFonts::canRender (text)) << text;

    const auto image = render (w);
    // Bottom-row samples: one inside the sidebar and one in the content area.
    EXPECT_EQ (image.getPixelAt (100, 480), juce::Colour (0xff252525)) << "sidebar";
    EXPECT_EQ (image.getPixelAt (700, 480), juce::Colour (background));

    // The logo: 80 by 80 at (435, 30), the content area's centre (its artwork keeps a margin
    // of 2.5 pixels at this size).
    const auto logo = inkColumns (image, 220, 730, 30, 110);
    // The logo's inked span may start up to 3 pixels inside 435 and end up to 3 pixels inside 515,
    // because of the artwork's own margin.
    EXPECT_GE (logo.getStart(), 435);
    EXPECT_LE (logo.getStart(), 438);
    EXPECT_LE (logo.getEnd(), 515);
    EXPECT_GE (logo.getEnd(), 512);
    EXPECT_TRUE (isInk (image.getPixelAt (475, 70)));
    // The rows just above and just below the logo's 80-pixel band must be empty.
    for (int y : { 28, 111 })
        EXPECT_EQ (inkColumns (image, 220, 730, y, y + 1), juce::Range<int>()) << y;

    // The name centred in its band; each label ends 10 pixels before its value.
    const auto title = inkColumns (image, 220, 730, 130, 160);
    EXPECT_GT (title.getLength(), 60);
    // The midpoint must lie within 3 pixels of 475, the centre of the content columns 220 to 730.
    EXPECT_NEAR (title.getStart() + title.getLength() / 2, 475, 3);
    for (int row = 0; row < 2; ++row)
    {
        SCOPED_TRACE (row);
        const int top = 180 + 22 * row;
        // Column 405 splits each row: labels are measured to its left and values to its right.
        const auto label = inkColumns (image, 220, 405, top, top + 22);
        const auto value = inkColumns (image, 405, 730, top, top + 22);
        EXPECT_GE (label.getEnd(), 396);
        EXPECT_LE (label.getEnd(), 400);
        EXPECT_GE (value.getStart(), 410);
        EXPECT_LE (value.getStart(), 412);
        // Equal red and blue at a pixel inside the label shows the label text is grey.
        EXPECT_EQ (image.getPixelAt (label.getEnd() - 2, top + 11).getRed(), image.getPixelAt (label.getEnd() - 2, top + 11).getBlue()) << "grey";
    }
    EXPECT_GT (inkColumns (image, 405, 730, 180, 202).getLength(), 20) << "1.0.8";
    EXPECT_GT (inkColumns (image, 405, 730, 202, 224).getLength(), 60) << "the date";
    EXPECT_EQ (inkColumns (image, 220, 730, 226, 480), juce::Range<int>()) << "nothing below the rows";
}

TEST (SettingsDialogComponent, ALogoThatDoesNotDecodeLeavesItsBandEmpty)
{
    // Bytes that form no decodable image.
    const char garbage[] = "\x89PNG\r\n\x1a\nnot really";
    EXPECT_FALSE (SettingsDialogComponent::decodeLogo (garbage, sizeof (garbage)).isValid());
    EXPECT_FALSE (SettingsDialogComponent::decodeLogo (nullptr, 0).isValid());
    EXPECT_FALSE (SettingsDialogComponent::decodeLogo (garbage, 0).isValid());

    Recorded withLogo (nullptr), without (nullptr);
    // The invalid image replaces the decoded logo, so the two renders differ only in the logo.
    without.window.logoImage = SettingsDialogComponent::decodeLogo (garbage, sizeof (garbage));
    const auto a = render (withLogo.window);
    const auto b = render (without.window);

    EXPECT_EQ (inkColumns (b, 220, 730, 20, 120), juce::Range<int>()) << "an empty logo band";
    // Equal ink spans across both renders show that the title and rows keep their positions when
    // there is no logo.
    EXPECT_EQ (inkColumns (a, 220, 730, 130, 224), inkColumns (b, 220, 730, 130, 224)) << "the rest keeps its place";
}

TEST (SettingsDialogComponent, LegalPageRendersTheNotice)
{
    const auto notice = SettingsDialogComponent::legalNotice();
    EXPECT_EQ (juce::StringArray::fromLines (notice),
               (juce::StringArray { "VST is a trademark of Steinberg Media Technologies GmbH, registered in Europe and other countries.", "", "Audio Units is a trademark of Apple Inc.", "", "MIDI is a trademark of the MIDI Manufacturers Association.", "", "All other trademarks are the property of their respective owners." }));
    EXPECT_TRUE (InterfaceFonts::canRender (notice));

    Recorded r (nullptr);
    click (r.window.tabButtons[2]);
    const auto image = render (r.window);

    // Text bands from the content area's top-left; no logo, no title.
    std::vector<juce::Range<int>> bands;
    // Scans rows downward and groups runs of inked rows into half-open bands. start is -1 when no
    // band is open, and a band still open at y 480 is not recorded.
    for (int y = 20, start = -1; y < 480; ++y)
    {
        const bool ink = ! inkColumns (image, 220, 730, y, y + 1).isEmpty();
        if (ink && start < 0)
            start = y;
        if (! ink && start >= 0)
        {
            bands.push_back ({ start, y });
            start = -1;
        }
    }
    // The notice has four non-empty lines, so at least four bands are expected.
    ASSERT_GE (bands.size(), 4u);
    EXPECT_LT (bands.front().getStart(), 26);
    EXPECT_LT (bands.back().getEnd(), 250) << "ten lines at most";
    // The scan is wider than the content area, so it shows that text starts near x 220 and stays
    // left of 730.
    const auto columns = inkColumns (image, 200, 750, 20, 250);
    EXPECT_GE (columns.getStart(), 220);
    EXPECT_LE (columns.getStart(), 223);
    EXPECT_LE (columns.getEnd(), 730);
}

TEST (SettingsDialogComponent, ClearCacheShowsItsBoxWhateverThereIsToDelete)
{
    // The same box must appear whether or not there is anything to delete.
    for (bool present : { true, false })
    {
        SCOPED_TRACE (present);
        Recorded r (nullptr);
        if (present)
        {
            ASSERT_TRUE (r.folder.getChildFile ("cache").getChildFile ("a.bin").create());
            ASSERT_TRUE (r.folder.getChildFile ("analysis_cache.json").replaceWithText ("{}"));
        }
        // filecache.json is a kept store, and its content must survive the clearing.
        ASSERT_TRUE (r.folder.getChildFile ("filecache.json").replaceWithText ("[]"));

        click (*r.window.clearCacheButton);
        // Recorded joins title and message with "|", so this is a single box with this exact title
        // and text.
        EXPECT_EQ (r.boxes, juce::StringArray ("Cache Cleared|Cache has been cleared successfully.\nRestart the app to rescan your libraries."));
        EXPECT_FALSE (r.folder.getChildFile ("cache").exists());
        EXPECT_FALSE (r.folder.getChildFile ("analysis_cache.json").exists());
        EXPECT_EQ (r.folder.getChildFile ("filecache.json").loadFileAsString(), "[]");
    }

    // No data folder at all: the box still comes, and no folder is made.
    Recorded r (nullptr);
    // Points at a subfolder that does not exist.
    r.window.dataFolder = r.folder.getChildFile ("missing");
    click (*r.window.clearCacheButton);
    EXPECT_EQ (r.boxes.size(), 1);
    EXPECT_FALSE (r.window.dataFolder.exists());
}

TEST (SettingsDialogComponent, OwnAudioDialogSetsBothVolumesAndOutlivesTheWindow)
{
    // The dialog needs a screen to be placed on, even without a display.
    ensureScreenForDialogs();
    juce::AudioDeviceManager deviceManager;
    std::vector<float> written;

    // Held by unique_ptr so the settings window can be destroyed while its audio dialog stays
    // open.
    auto r = std::make_unique<Recorded> (
        &deviceManager, [&written] (float v)
        { written.push_back (v); },
        1.0f);
    click (*r->window.audioSettingsButton);
    // A SafePointer becomes null once the dialog deletes itself, which the end of the test checks.
    juce::Component::SafePointer<juce::DialogWindow> dialog (findDialog ("Audio/MIDI Settings"));
    ASSERT_NE (dialog.getComponent(), nullptr);
    EXPECT_TRUE (dialog->isUsingNativeTitleBar());
    EXPECT_FALSE (dialog->isResizable());
    EXPECT_TRUE (dialog->isCurrentlyModal());
    pump (30);
    // Opening must not call the volume callback with the current value.
    EXPECT_TRUE (written.empty()) << "opening writes nothing over the live volume";

    auto* panel = dialog->getContentComponent();
    ASSERT_NE (panel, nullptr);
    // The children are checked in order: the label, the slider, then the device selector.
    ASSERT_EQ (panel->getNumChildComponents(), 3);
    auto* label = dynamic_cast<juce::Label*> (panel->getChildComponent (0));
    auto* slider = dynamic_cast<juce::Slider*> (panel->getChildComponent (1));
    auto* selector = dynamic_cast<juce::AudioDeviceSelectorComponent*> (panel->getChildComponent (2));
    ASSERT_TRUE (label != nullptr && slider != nullptr && selector != nullptr);
    EXPECT_EQ (label->getText(), "Piano Instrument Volume:");
    EXPECT_EQ (label->getBounds(), Rect (10, 10, 200, 20));
    EXPECT_EQ (slider->getBounds(), Rect (10, 30, 480, 25));
    // Only position and width of the selector are compared; its height is overwritten with 455
    // before the comparison.
    EXPECT_EQ (selector->getBounds().withHeight (455), Rect (0, 65, 500, 455));
    EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (slider->getTextBoxWidth(), 50);
    EXPECT_EQ (slider->getInterval(), 0.01);
    EXPECT_DOUBLE_EQ (slider->getValue(), 1.0);

    // A synchronous notification, so the callback has run before the checks below.
    slider->setValue (0.37, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (r->window.currentVolume, 0.37f);
    ASSERT_EQ (written.size(), 1u);
    EXPECT_FLOAT_EQ (written.back(), 0.37f);

    // The settings window goes while its audio dialog stays open.
    r = nullptr;
    // After the window is gone, the slider still reaches the callback passed in at construction.
    slider->setValue (0.5, juce::sendNotificationSync);
    ASSERT_EQ (written.size(), 2u);
    EXPECT_FLOAT_EQ (written.back(), 0.5f);

    ASSERT_TRUE (static_cast<juce::Component*> (dialog.getComponent())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    pump (50);
    // The escape key closes the dialog, and pumping the loop lets it delete itself.
    EXPECT_EQ (dialog.getComponent(), nullptr);

    // Without a device manager there is no dialog to open.
    Recorded noDevice (nullptr);
    // Without a device manager, showAudioSettings opens nothing.
    noDevice.window.showAudioSettings();
    EXPECT_EQ (findDialog ("Audio/MIDI Settings"), nullptr);
}

TEST (SettingsDialogComponent, WindowOpensFixedAt750By500AndClosesWithEscape)
{
    ensureScreenForDialogs();
    juce::AudioDeviceManager deviceManager;

    // Opened twice: each on its own, on the Credits page.
    juce::Component::SafePointer<juce::DialogWindow> first (SettingsDialogComponent::launch (&deviceManager, {}, 0.6f));
    juce::Component::SafePointer<juce::DialogWindow> second (SettingsDialogComponent::launch (nullptr, {}, 1.0f));
    ASSERT_TRUE (first != nullptr && second != nullptr);
    pump (30);

    for (auto* dialog : { first.getComponent(), second.getComponent() })
    {
        EXPECT_EQ (dialog->getName(), "About");
        EXPECT_EQ (dialog->getWidth(), 750);
        EXPECT_EQ (dialog->getHeight(), 500);
        // A custom title bar, unlike the native one on the audio dialog.
        EXPECT_FALSE (dialog->isUsingNativeTitleBar());
        EXPECT_FALSE (dialog->isResizable());
        EXPECT_EQ (dialog->getBackgroundColour(), juce::Colour (background));
        auto* content = dynamic_cast<SettingsDialogComponent*> (dialog->getContentComponent());
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->currentTab, Tab::Credits);
        EXPECT_LT (content->getHeight(), 500) << "the title bar is inside the 500";
    }
    // The 0.6 passed to launch reaches the content as its current volume.
    EXPECT_FLOAT_EQ (dynamic_cast<SettingsDialogComponent*> (first->getContentComponent())->currentVolume, 0.6f);

    // Closes the second window and then the first; each must be deleted after its own escape key.
    for (auto* dialog : { &second, &first })
    {
        ASSERT_TRUE (static_cast<juce::Component*> (dialog->getComponent())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        pump (50);
        EXPECT_EQ (dialog->getComponent(), nullptr);
    }
}
} // namespace corvanta::test
