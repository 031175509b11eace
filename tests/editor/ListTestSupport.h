#pragma once

#include "EditorHarness.h"

#include <functional>

namespace corvanta::test
{
/** One row of a list model painted on its own, over an opaque background. */
juce::Image paintRow (juce::ListBoxModel& model, int row, int width, int height, bool selected, juce::Colour background);

/** Pixels of the image inside area for which the test holds. */
int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test);

/** A colour that is mostly green, as the spinner and the playing row draw. */
bool isGreenish (juce::Colour c);

/** The component that shows a row of the list box, or nullptr when the row is not on screen. */
juce::Component* rowComponentOf (juce::ListBox& list, int row);

/** Presses and releases a mouse button at a point of a list box's row component, as the
    row sees a real click (selection first, then the model's click), then lets the message
    loop run. Fails the test when the row has no component. */
void clickRow (juce::ListBox& list, int row, juce::Point<int> at, juce::ModifierKeys buttons);

/** An editor over four catalogued files, its timer stopped so that nothing moves under the
    test (the spinner phase included), with the menus captured instead of shown. */
class ListsFixture
{
public:
    ListsFixture();

    /** Rewrites "filecache.json" with these records unanalysed and reloads the catalogue. */
    void reloadWithUnanalysed (std::initializer_list<int> records);

    /** The menu last shown by either list, and what it calls back. */
    juce::PopupMenu lastMenu;
    std::function<void (int)> lastMenuResult;
    int menusShown = 0;

    juce::StringArray lastMenuTexts() const;

    EditorHarness h;
    CorvantaEditor* editor = nullptr;
};
} // namespace corvanta::test
