/*
 * Tests AudioSettingsComponent against an AudioDeviceManager that was never initialised: its
 * layout at the default size and at sizes too small for its margins, how the starting volume and
 * slider moves reach the volume callback, its look and painted pixels, and the dialog that launch
 * opens. Written records each value passed to a callback so the tests can count and compare them.
 * The dialog test holds each window through a SafePointer, which becomes null once the window is
 * deleted.
 */
#include "dialogs/AudioSettingsComponent.h"
#include "dialogs/ScreenForDialogs.h"
#include "playback/AudioCallback.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvanta::test
{
namespace
{
    using Rect = juce::Rectangle<int>;

    // The recorder captures this, so a Written must outlive any panel using its callback; in the
    // loop it is declared before the panel and so destroyed after it.
    struct Written
    {
        std::vector<float> values;
        std::function<void (float)> recorder()
        {
            return [this] (float v)
            { values.push_back (v); };
        }
    };
} // namespace

TEST (AudioSettingsComponent, LaysOutItsChildrenAtEverySize)
{
    juce::AudioDeviceManager noDevice; // never initialised: no device open
    AudioSettingsComponent panel (noDevice, {}, 1.0f);
    ASSERT_NE (panel.deviceSelector, nullptr);

    // The default size is 520 by 540.
    EXPECT_EQ (panel.getWidth(), 520);
    EXPECT_EQ (panel.getHeight(), 540);
    // An 18-pixel margin on each side gives 520 - 2 * 18 = 484 for the width.
    EXPECT_EQ (panel.volumeLabel.getBounds(), Rect (18, 54, 484, 28));
    EXPECT_EQ (panel.volumeSlider.getBounds(), Rect (18, 88, 484, 20));
    // The framework's selector then trims its own height to what it shows.
    const auto selector = panel.deviceSelector->getBounds();
    // Only the height may differ: the selector starts 32 pixels below the slider's bottom at 88 +
    // 20 = 108, at y 140.
    EXPECT_EQ (selector.withHeight (374), Rect (18, 140, 484, 374)) << "laid out again once the selector exists";
    EXPECT_LE (selector.getHeight(), 374);

    // Too small for the margins: every child ends with no width or no height.
    struct Size
    {
        int w, h;
    };
    // 36 is twice the 18-pixel margin, so a width of 36 or less leaves no width inside the
    // margins.
    for (auto size : { Size { 0, 0 }, Size { 35, 540 }, Size { 520, 35 }, Size { 36, 36 }, Size { 10, 1000 } })
    {
        SCOPED_TRACE (juce::String (size.w) + " by " + juce::String (size.h));
        panel.setSize (size.w, size.h);
        // At a width of 36 or less the selector must have zero width; above that only the label
        // and slider are checked.
        EXPECT_TRUE (size.w > 36 || panel.deviceSelector->getWidth() == 0);
        for (auto* child : { (juce::Component*) &panel.volumeLabel, (juce::Component*) &panel.volumeSlider })
        {
            EXPECT_TRUE (child->getWidth() == 0 || child->getHeight() == 0) << child->getBounds().toString();
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
        }
        // The snapshot is at least one pixel each way; it shows that painting at these sizes
        // completes.
        panel.createComponentSnapshot (panel.getLocalBounds().withSize (std::max (1, size.w), std::max (1, size.h)));
    }
}

TEST (AudioSettingsComponent, StartVolumeIsWrittenBackOnceUnlessZero)
{
    juce::AudioDeviceManager noDevice;
    struct Case
    {
        float start;
        std::vector<float> written;
    };
    // A start of zero writes nothing; 0.374 is written as 0.37, snapped to the slider's 0.01
    // interval; the others are written as they are.
    for (const auto& c : { Case { 1.0f, { 1.0f } }, Case { 0.0f, {} }, Case { 0.374f, { 0.37f } }, Case { 0.5f, { 0.5f } } })
    {
        SCOPED_TRACE (c.start);
        Written written;
        AudioSettingsComponent panel (noDevice, written.recorder(), c.start);
        EXPECT_TRUE (written.values.empty()) << "nothing runs inside the constructor";
        pump (30);
        ASSERT_EQ (written.values.size(), c.written.size());
        for (size_t i = 0; i < c.written.size(); ++i)
            EXPECT_NEAR (written.values[i], c.written[i], 1e-6f);
        pump (30);
        EXPECT_EQ (written.values.size(), c.written.size()) << "written once";
    }

    // Through the window's clamping setter: the slider's ends and its 0.01 steps.
    AudioCallback callback;
    // With a start of zero nothing is written, so the callback's volume changes only through the
    // slider moves below.
    AudioSettingsComponent panel (noDevice, callback.makeVolumeSetter(), 0.0f);
    for (double v : { 1.0, 0.0, 0.37, 0.123, 2.0, -1.0 })
    {
        SCOPED_TRACE (v);
        panel.volumeSlider.setValue (v, juce::sendNotificationSync);
        // For example 0.123 gives round(12.3) / 100 = 0.12, 2.0 is limited to 1.0 and -1.0 to 0.0.
        const auto expected = juce::jlimit (0.0, 1.0, std::round (v * 100.0) / 100.0);
        EXPECT_NEAR (callback.volume.load(), expected, 1e-6);
    }

    // No callback at all: moving the slider is harmless.
    AudioSettingsComponent silent (noDevice, {}, 0.3f);
    // The callback here is an empty function, and moving the slider must still not call it.
    silent.volumeSlider.setValue (0.9, juce::sendNotificationSync);
    pump (20);
}

TEST (AudioSettingsComponent, LookTextsAndPaint)
{
    juce::AudioDeviceManager noDevice;
    AudioSettingsComponent panel (noDevice, {}, 0.0f);

    // The panel and its slider share the panel's customLookAndFeel, so its colours are the
    // slider's.
    EXPECT_EQ (&panel.getLookAndFeel(), &panel.customLookAndFeel);
    EXPECT_EQ (&panel.volumeSlider.getLookAndFeel(), &panel.customLookAndFeel);
    for (auto id : { juce::Slider::backgroundColourId, juce::Slider::trackColourId, juce::Slider::thumbColourId, juce::Slider::textBoxOutlineColourId })
    {
        // Each colour matches the look and is also set on the slider itself.
        EXPECT_EQ (panel.customLookAndFeel.findColour (id), panel.volumeSlider.findColour (id)) << id;
        EXPECT_TRUE (panel.volumeSlider.isColourSpecified (id)) << id;
    }
    EXPECT_EQ (panel.volumeSlider.findColour (juce::Slider::thumbColourId), juce::Colour (0xff2ecc71));
    EXPECT_EQ (panel.volumeSlider.getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_EQ (panel.volumeSlider.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_TRUE (panel.volumeSlider.isTextBoxEditable());
    EXPECT_EQ (panel.volumeSlider.getTextBoxWidth(), 60);
    EXPECT_EQ (panel.volumeSlider.getTextBoxHeight(), 28);
    EXPECT_EQ (panel.volumeSlider.getMinimum(), 0.0);
    EXPECT_EQ (panel.volumeSlider.getMaximum(), 1.0);
    EXPECT_EQ (panel.volumeSlider.getInterval(), 0.01);
    EXPECT_EQ (panel.volumeLabel.getText(), "Piano Instrument Volume");
    EXPECT_TRUE (panel.volumeLabel.getFont().isBold());
    EXPECT_EQ (panel.volumeLabel.getFont().getHeight(), 16.0f);

    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    // Each of these points is either inside the panel, on its top outline, or in the transparent
    // corner left by the rounding.
    EXPECT_EQ (image.getPixelAt (450, 30), juce::Colour (0xff232a2e)) << "inside the rounded panel, right of the title";
    EXPECT_EQ (image.getPixelAt (260, 8).getARGB(), 0xff4a9effu) << "its top outline";
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0) << "outside the panel nothing is drawn";
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0) << "the corner is rounded";

    // The title: text-coloured pixels at the start of the band and none past its end.
    int titlePixels = 0;
    // Pixels with green above 0xc0 are taken as title text; more than 100 in this band show the
    // title was drawn.
    for (int y = 8; y < 40; ++y)
        for (int x = 8; x < 200; ++x)
            titlePixels += image.getPixelAt (x, y).getGreen() > 0xc0 ? 1 : 0;
    EXPECT_GT (titlePixels, 100);
}

TEST (AudioSettingsComponent, DialogOpensModalFixedAndClosesWithEscape)
{
    ensureScreenForDialogs();
    juce::AudioDeviceManager noDevice;

    // Opened twice: two independent dialogs, each closing on its own.
    juce::Component::SafePointer<juce::DialogWindow> first (AudioSettingsComponent::launch (noDevice, {}, 1.0f));
    // Launching twice gives two separate windows, not one reused.
    juce::Component::SafePointer<juce::DialogWindow> second (AudioSettingsComponent::launch (noDevice, {}, 1.0f));
    ASSERT_NE (first.getComponent(), nullptr);
    ASSERT_NE (second.getComponent(), nullptr);
    pump (30);

    for (auto* dialog : { first.getComponent(), second.getComponent() })
    {
        EXPECT_EQ (dialog->getName(), "Audio/MIDI Settings");
        EXPECT_EQ (dialog->getBackgroundColour(), juce::Colour (0xff2a2a2a));
        EXPECT_TRUE (dialog->isUsingNativeTitleBar());
        EXPECT_FALSE (dialog->isResizable());
        EXPECT_TRUE (dynamic_cast<AudioSettingsComponent*> (dialog->getContentComponent()) != nullptr);
    }
    // The dialog opened last is the modal one.
    EXPECT_TRUE (second->isCurrentlyModal());

    // Escape must count as handled, and the window is then closed and deleted.
    ASSERT_TRUE (static_cast<juce::Component*> (second.getComponent())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    pump (50);
    EXPECT_EQ (second.getComponent(), nullptr) << "Escape closed and deleted it";
    // Closing the second dialog leaves the first open.
    ASSERT_NE (first.getComponent(), nullptr);
    ASSERT_TRUE (static_cast<juce::Component*> (first.getComponent())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    pump (50);
    EXPECT_EQ (first.getComponent(), nullptr);
}
} // namespace corvanta::test
