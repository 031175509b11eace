// JUCE's own X11 declarations (its display connection and loaded Xlib functions), as its
// other modules include them: hints written on another connection could reach the server
// before JUCE's, and lose.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/FixedWindowSize.h"

namespace corvanta
{
namespace
{
    void writeFixedSizeHints (juce::Component& window)
    {
        auto* peer = window.getPeer();
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
            return;

        const auto area = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds());
        auto* x11 = juce::X11Symbols::getInstance();

        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* hints = x11->xAllocSizeHints();
        if (hints == nullptr)
            return;

        // The position and size as JUCE writes them, so that nothing else changes.
        hints->flags = USPosition | USSize | PMinSize | PMaxSize;
        hints->x = area.getX();
        hints->y = area.getY();
        hints->width = hints->min_width = hints->max_width = area.getWidth();
        hints->height = hints->min_height = hints->max_height = area.getHeight();
        x11->xSetWMNormalHints (windowSystem->getDisplay(), (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), hints);
        x11->xFree (hints);
    }

    // JUCE's first paint of a new window writes the hints once more, without a move; it is
    // run here first, so that the fixed size is written last.
    void writeAfterFirstPaint (juce::Component& window)
    {
        if (auto* peer = window.getPeer(); peer != nullptr && window.isVisible())
            peer->performAnyPendingRepaintsNow();
        writeFixedSizeHints (window);
    }
} // namespace

void FixedWindowSize::keep (juce::Component& window)
{
    new FixedWindowSize (window); // deletes itself with the window
}

FixedWindowSize::FixedWindowSize (juce::Component& window)
{
    window.addComponentListener (this);
    writeAfterFirstPaint (window);
}

void FixedWindowSize::componentMovedOrResized (juce::Component& component, bool, bool)
{
    writeFixedSizeHints (component);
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
