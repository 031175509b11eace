#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
/** A menu bar on which a title with no items opens like the others and never stops the bar.

    JUCE 7's bar counts every menu it opens as shown until it reports back closed, and a menu
    with no items shows no window and never reports: after it, no title opens on a click.
    Here an empty menu never reaches the framework's bar. It is shown as an open title with
    nothing under it. A click closes it; a click on another title opens that title's menu.
    Reached by sliding along the bar from an open menu, it lets the mouse slide on to the next
    title. While it is open the bar takes the keys: Left and Right move to the neighbouring
    titles and Escape closes it, as in a pop-up menu. Every other menu opens through the
    framework's bar. Message thread only.
*/
class MenuBarWithEmptyMenus : public juce::MenuBarComponent
{
public:
    explicit MenuBarWithEmptyMenus (juce::MenuBarModel* menus);
    ~MenuBarWithEmptyMenus() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusLost (FocusChangeType cause) override;
    void handleCommandMessage (int commandId) override;

private:
    int titleAt (juce::Point<int> position);
    bool isEmptyMenu (int index) const;
    void open (int index);
    void closeEmptyMenu();

    int openIndex = -1; // the title shown open, a pop-up menu's or an empty menu's
    int emptyIndex = -1;
    int popupsShown = 0; // opened through the framework's bar, not yet reported closed
    bool followsMouse = false;
    juce::Time lastMouseDown;
    juce::Point<int> lastMousePosition;
    juce::Component::SafePointer<juce::Component> focusBeforeEmptyMenu;
};
} // namespace corvanta
