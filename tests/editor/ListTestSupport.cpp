/*
 * Shared helpers for the list tests. paintRow renders one model row into an off-screen image over
 * a solid background, and countPixels and isGreenish classify its pixels. rowComponentOf and
 * clickRow send mouse events to the ListBox's real row components, then let queued messages run.
 * ListsFixture writes four files, opens the editor, stops its timer and replaces both list models'
 * launchMenu with a capture that records the menu and its callback.
 */
#include "ListTestSupport.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
juce::Image paintRow (juce::ListBoxModel& model, int row, int width, int height, bool selected, juce::Colour background)
{
    // The image is RGB and cleared, then filled with the background, so pixels the model does not
    // paint equal the background exactly.
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    model.paintListBoxItem (row, g, width, height, selected);
    return image;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    int count = 0;
    // Clipping keeps regions that reach past the image from reading out of bounds; an area
    // entirely outside counts 0.
    const auto clipped = area.getIntersection (image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++count;
    return count;
}

bool isGreenish (juce::Colour c)
{
    // Green must exceed 90, beat red by 60 and blue by 20. For example, (40, 200, 100) counts,
    // while any grey never does.
    return c.getGreen() > 90 && c.getGreen() > c.getRed() + 60 && c.getGreen() > c.getBlue() + 20;
}

// Returns nullptr when no row component exists for that row.
juce::Component* rowComponentOf (juce::ListBox& list, int row)
{
    // getComponentForRowNumber gives only a model's custom component, not the row itself.
    if (auto* content = list.getViewport()->getViewedComponent())
        for (auto* child : content->getChildren())
            if (list.getRowNumberOfComponent (child) == row)
                return child;
    return nullptr;
}

void clickRow (juce::ListBox& list, int row, juce::Point<int> at, juce::ModifierKeys buttons)
{
    auto* rowComponent = rowComponentOf (list, row);
    ASSERT_NE (rowComponent, nullptr) << "row " << row;

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto position = at.toFloat();
    // The position is relative to the row component, with a click count of 1. The same event
    // serves for both press and release.
    const juce::MouseEvent event (source, position, buttons, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, rowComponent, rowComponent, now, position, now, 1, false);
    rowComponent->mouseDown (event);
    rowComponent->mouseUp (event);
    // Lets messages posted by the click run, so the test's checks see their effects.
    EditorHarness::pump (50);
}

ListsFixture::ListsFixture()
{
    for (auto name : { "alpha.mid", "bravo.mid", "charlie.mid", "delta.mid" })
        h.addFile (name);
    h.writeStores();
    editor = &h.open();
    // Stopping the timer keeps the spinner phase and other timed updates fixed between painting
    // and checking.
    editor->stopTimer();

    // Records the menu and its callback instead of showing a menu, and counts each launch.
    auto capture = [this] (const juce::PopupMenu& menu, std::function<void (int)> onResult)
    {
        lastMenu = menu;
        lastMenuResult = std::move (onResult);
        ++menusShown;
    };
    editor->libraryListModel->launchMenu = capture;
    editor->fileListModel->launchMenu = capture;
}

void ListsFixture::reloadWithUnanalysed (std::initializer_list<int> records)
{
    const auto cacheFile = h.home.storeFolder().getChildFile ("filecache.json");
    auto cache = juce::JSON::parse (cacheFile);
    auto* files = cache["files"].getArray();
    // The ASSERT returns from this function early, so nothing is rewritten if the cache has no
    // "files" array.
    ASSERT_NE (files, nullptr);
    for (int index : records)
        files->getReference (index).getDynamicObject()->setProperty ("analyzed", false);
    cacheFile.replaceWithText (juce::JSON::toString (cache));

    // Reloads the catalogue so the edited cache takes effect.
    editor->catalogue.loadLibraries();
}

juce::StringArray ListsFixture::lastMenuTexts() const
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator items (lastMenu); items.next();)
        texts.add (juce::String (items.getItem().itemID) + " " + items.getItem().text);
    return texts;
}
} // namespace corvanta::test
