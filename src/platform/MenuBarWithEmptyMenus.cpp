#include "platform/MenuBarWithEmptyMenus.h"
#include "platform/WrittenForJuce.h"

CORVANTA_WRITTEN_FOR_JUCE_7_0_5 ("MenuBarWithEmptyMenus (one child of the framework's menu bar per title)");

namespace corvanta
{
MenuBarWithEmptyMenus::MenuBarWithEmptyMenus (juce::MenuBarModel* menus)
    : juce::MenuBarComponent (menus)
{
}

MenuBarWithEmptyMenus::~MenuBarWithEmptyMenus() { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

// The framework's bar makes one child per title, in title order.
int MenuBarWithEmptyMenus::titleAt (juce::Point<int> position)
{
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (getChildComponent (i)->getBounds().contains (position) && reallyContains (position, true))
            return i;
    return -1;
}

bool MenuBarWithEmptyMenus::isEmptyMenu (int index) const
{
    auto* menus = getModel();
    return menus != nullptr && menus->getMenuForIndex (index, menus->getMenuBarNames()[index]).getNumItems() == 0;
}

void MenuBarWithEmptyMenus::open (int index)
{
    if (index < 0 || index >= getNumChildComponents() || index == openIndex)
        return;

    if (isEmptyMenu (index))
    {
        // Closes any pop-up and leaves the framework's bar with nothing open.
        showMenu (-1);

        if (emptyIndex < 0)
        {
            // Sliding along the bar from an open pop-up goes on past the empty menu; opened
            // by a click, it waits for the next click, which then opens the title clicked.
            followsMouse = openIndex >= 0;
            // A click anywhere reaches the bar, as it reaches an open pop-up menu.
            juce::Desktop::getInstance().addGlobalMouseListener (this);
            focusBeforeEmptyMenu = juce::Component::getCurrentlyFocusedComponent();
            setWantsKeyboardFocus (true);
            grabKeyboardFocus();
        }
        openIndex = emptyIndex = index;
        repaint();
        return;
    }

    closeEmptyMenu();
    openIndex = index;
    ++popupsShown;
    showMenu (index);
}

void MenuBarWithEmptyMenus::closeEmptyMenu()
{
    if (emptyIndex < 0)
        return;

    emptyIndex = -1;
    openIndex = -1;
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    setWantsKeyboardFocus (false);
    if (hasKeyboardFocus (false))
    {
        if (auto* previous = focusBeforeEmptyMenu.getComponent(); previous != nullptr && previous->isShowing())
            previous->grabKeyboardFocus();
        else
            giveAwayKeyboardFocus();
    }
    repaint();
}

void MenuBarWithEmptyMenus::paint (juce::Graphics& g)
{
    juce::MenuBarComponent::paint (g);

    if (emptyIndex < 0 || emptyIndex >= getNumChildComponents() || getModel() == nullptr)
        return;

    // The empty menu's title drawn open, as the framework draws a title whose menu shows.
    const auto title = getChildComponent (emptyIndex)->getBounds();
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (title.getX(), 0);
    g.reduceClipRegion (0, 0, title.getWidth(), title.getHeight());
    getLookAndFeel().drawMenuBarItem (g, title.getWidth(), title.getHeight(), emptyIndex, getModel()->getMenuBarNames()[emptyIndex], false, true, true, *this);
}

void MenuBarWithEmptyMenus::mouseDown (const juce::MouseEvent& e)
{
    // A click on the bar arrives twice while the bar also listens to every click.
    if (e.eventTime == lastMouseDown)
        return;
    lastMouseDown = e.eventTime;

    const auto index = titleAt (e.getEventRelativeTo (this).getPosition());

    if (emptyIndex >= 0)
    {
        // A click closes the empty menu, as it closes a pop-up; on another title it opens that.
        const auto wasOpen = emptyIndex;
        closeEmptyMenu();
        if (index != wasOpen)
            open (index);
        return;
    }

    // With a pop-up open the click is the pop-up's, which closes it.
    if (openIndex < 0 && e.eventComponent == this)
        open (index);
}

void MenuBarWithEmptyMenus::mouseDrag (const juce::MouseEvent& e)
{
    open (titleAt (e.getEventRelativeTo (this).getPosition()));
}

void MenuBarWithEmptyMenus::mouseMove (const juce::MouseEvent& e)
{
    // Only a real move counts: windows opening and closing send moves of a resting mouse,
    // which would take the bar back to the title under it after Left or Right.
    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto moved = position != lastMousePosition;
    lastMousePosition = position;

    if (openIndex < 0)
        juce::MenuBarComponent::mouseMove (e); // lights the title under the mouse
    else if (moved && (emptyIndex < 0 || followsMouse))
        open (titleAt (position));
}

bool MenuBarWithEmptyMenus::keyPressed (const juce::KeyPress& key)
{
    // Left and Right come from an open pop-up menu, or from the bar while an empty one is open.
    const auto count = getNumChildComponents();
    if (count > 0 && (key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey)))
    {
        const auto current = juce::jlimit (0, count - 1, openIndex);
        const auto step = key.isKeyCode (juce::KeyPress::leftKey) ? count - 1 : 1;
        open ((current + step) % count);
        return true;
    }

    if (emptyIndex < 0)
        return false;

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        closeEmptyMenu();
        return true;
    }

    // An empty menu has nothing to move to or choose; the keys still stay in it.
    return key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey)
           || key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey);
}

void MenuBarWithEmptyMenus::focusLost (FocusChangeType)
{
    closeEmptyMenu();
}

void MenuBarWithEmptyMenus::handleCommandMessage (int commandId)
{
    // Each pop-up opened reports back here once it has closed, chosen item or not.
    popupsShown = juce::jmax (0, popupsShown - 1);
    if (popupsShown == 0 && emptyIndex < 0)
        openIndex = -1;

    juce::MenuBarComponent::handleCommandMessage (commandId);
}
} // namespace corvanta
