/*
 * A listener on one menu window records the screen area the window covered while shown. When the
 * window hides or is deleted, it schedules repaints of every desktop window under that area. The
 * listener deletes itself together with the window.
 */
#include "platform/ClosedMenuRepainter.h"

namespace corvanta
{
namespace
{
    // Once right away and once after the window system has caught up with the unmapping.
    static constexpr int repaintDelaysMs[] = { 0, 150 };
} // namespace

ClosedMenuRepainter::ClosedMenuRepainter (juce::Component& menuWindow)
{
    menuWindow.addComponentListener (this);
}

void ClosedMenuRepainter::watch (juce::Component& menuWindow)
{
    new ClosedMenuRepainter (menuWindow); // deleted with the window
}

void ClosedMenuRepainter::componentVisibilityChanged (juce::Component& component)
{
    if (component.isVisible())
        shownArea = component.getScreenBounds();
    else
        menuClosed (component);
}

void ClosedMenuRepainter::componentBeingDeleted (juce::Component& component)
{
    menuClosed (component);
    component.removeComponentListener (this);
    delete this;
}

void ClosedMenuRepainter::menuClosed (juce::Component& component)
{
    // The union also covers the window's current bounds, in case it moved after it was shown.
    const auto area = shownArea.getUnion (component.getScreenBounds());
    if (area.isEmpty())
        return;

    for (const int delay : repaintDelaysMs)
        juce::Timer::callAfterDelay (delay, [area]
                                     { repaintWindowsUnder (area, nullptr); });
    shownArea = {};
}

void ClosedMenuRepainter::repaintWindowsUnder (juce::Rectangle<int> screenArea, const juce::Component* except)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || window == except || ! window->isShowing())
            continue;
        // Converts the screen area into each window's own coordinates and clips it to that window,
        // so only the overlapped part is repainted.
        const auto local = window->getLocalArea (nullptr, screenArea).getIntersection (window->getLocalBounds());
        if (! local.isEmpty())
            window->repaint (local);
    }
}
} // namespace corvanta
