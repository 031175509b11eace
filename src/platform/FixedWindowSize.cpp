// JUCE's own X11 declarations (its display connection and loaded Xlib functions), as its
// other modules include them: hints written on another connection could reach the server
// before JUCE's, and lose.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/FixedWindowSize.h"
#include "platform/WrittenForJuce.h"

CORVANTA_WRITTEN_FOR_JUCE_7_0_5 ("FixedWindowSize (the size hints JUCE writes after every move)");

namespace corvanta
{
namespace
{
    juce::Point<int> toPhysical (juce::Component& window, juce::Point<int> logicalSize)
    {
        const auto area = window.getBounds().withSize (logicalSize.x, logicalSize.y);
        const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (area);
        return { physical.getWidth(), physical.getHeight() };
    }
} // namespace

FixedWindowSize::Hints FixedWindowSize::hintsFor (juce::Rectangle<int> physicalBounds, juce::Point<int> physicalSize)
{
    return { physicalBounds.getPosition(), physicalSize, physicalSize, physicalSize };
}

void FixedWindowSize::keep (juce::Component& window, juce::Point<int> logicalSize)
{
    new FixedWindowSize (window, logicalSize); // deletes itself with the window
}

FixedWindowSize::FixedWindowSize (juce::Component& window, juce::Point<int> logicalSize)
    : physicalSize (toPhysical (window, logicalSize))
{
    window.addComponentListener (this);
    writeAfterFirstPaint (window);
}

void FixedWindowSize::write (juce::Component& window) const
{
    auto* peer = window.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    const auto hints = hintsFor (juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds()), physicalSize);
    auto* x11 = juce::X11Symbols::getInstance();

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* sizeHints = x11->xAllocSizeHints();
    if (sizeHints == nullptr)
        return;

    // The position and size as JUCE writes them, so that nothing else changes.
    sizeHints->flags = USPosition | USSize | PMinSize | PMaxSize;
    sizeHints->x = hints.position.x;
    sizeHints->y = hints.position.y;
    sizeHints->width = hints.size.x;
    sizeHints->height = hints.size.y;
    sizeHints->min_width = hints.minimum.x;
    sizeHints->min_height = hints.minimum.y;
    sizeHints->max_width = hints.maximum.x;
    sizeHints->max_height = hints.maximum.y;
    x11->xSetWMNormalHints (windowSystem->getDisplay(), (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), sizeHints);
    x11->xFree (sizeHints);
}

// JUCE's first paint of a new window writes the hints once more, without a move; it is run
// here first, so that the fixed size is written last.
void FixedWindowSize::writeAfterFirstPaint (juce::Component& window) const
{
    if (auto* peer = window.getPeer(); peer != nullptr && window.isVisible())
        peer->performAnyPendingRepaintsNow();
    write (window);
}

void FixedWindowSize::componentMovedOrResized (juce::Component& component, bool, bool)
{
    write (component);
}

void FixedWindowSize::componentVisibilityChanged (juce::Component& component)
{
    writeAfterFirstPaint (component);
}

void FixedWindowSize::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    delete this;
}
} // namespace corvanta
