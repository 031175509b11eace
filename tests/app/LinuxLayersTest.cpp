#include <gtest/gtest.h>

// JUCE's X11 declarations, to look at the windows and the queue as the layers do.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "dialogs/DialogLaunch.h"
#include "dialogs/ScreenForDialogs.h"
#include "platform/FixedWindowSize.h"
#include "platform/MenuBarWithEmptyMenus.h"
#include "platform/QueuedXEventIdentity.h"
#include "platform/QueuedXEvents.h"
#include "platform/XErrorLogging.h"

#include <functional>
#include <vector>

namespace corvanta::test
{
namespace
{
    ::Display* xDisplay()
    {
        // Connects as the first window would; without a display the connection stays null.
        // Without a window manager some properties JUCE sets name atoms that do not exist.
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        XErrorLogging::install();
        return display;
    }

    ::Window xWindowOf (juce::Component& window)
    {
        return (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    }

    int queuedXEvents()
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        return juce::X11Symbols::getInstance()->xEventsQueued (xDisplay(), QueuedAlready);
    }

    bool pumpUntil (const std::function<bool()>& done)
    {
        for (int waited = 0; waited < 10000; waited += 10) // generous: a loaded machine
        {
            if (done())
                return true;
            pump (10);
        }
        return done();
    }

    /** WM_NORMAL_HINTS as the window manager reads them: minimum and maximum size. */
    struct SizeLimits
    {
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    };

    SizeLimits sizeLimitsOf (juce::Component& window)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xSync (xDisplay(), False);

        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        x11->xGetWindowProperty (xDisplay(), xWindowOf (window), XA_WM_NORMAL_HINTS, 0, 18, False, XA_WM_SIZE_HINTS, &type, &format, &count, &remaining, &data);
        SizeLimits limits;
        if (data != nullptr && format == 32 && count >= 9)
        {
            const auto* fields = reinterpret_cast<const long*> (data); // flags, x, y, width, height, min, max
            limits = { (int) fields[5], (int) fields[6], (int) fields[7], (int) fields[8] };
        }
        if (data != nullptr)
            x11->xFree (data);
        return limits;
    }

    XEvent buttonEvent (int type, unsigned long serial, ::Window window, Time time, int x)
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.serial = serial;
        event.xbutton.window = window;
        event.xbutton.time = time;
        event.xbutton.x = x;
        return event;
    }

    struct MenuNames : public juce::MenuBarModel
    {
        juce::StringArray getMenuBarNames() override { return { "Corvanta", "File", "Settings", "Help" }; }
        juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
        void menuItemSelected (int, int) override {}
    };
} // namespace

TEST (QueuedXEvents, AnEventIsKnownByMoreThanItsSerial)
{
    // The server gives one serial to every event it sends between two requests.
    const auto first = buttonEvent (ButtonPress, 42, 7, 1000, 10);
    struct Case
    {
        const char* what;
        XEvent other;
        bool same;
    };
    const Case cases[] {
        { "a copy", buttonEvent (ButtonPress, 42, 7, 1000, 10), true },
        { "another type", buttonEvent (ButtonRelease, 42, 7, 1000, 10), false },
        { "another window", buttonEvent (ButtonPress, 42, 8, 1000, 10), false },
        { "a later time", buttonEvent (ButtonPress, 42, 7, 1001, 10), false },
        { "another place", buttonEvent (ButtonPress, 42, 7, 1000, 11), false },
        { "another serial", buttonEvent (ButtonPress, 43, 7, 1000, 10), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isSameQueuedXEvent (first, c.other), c.same) << c.what;

    XEvent exposed {};
    exposed.xexpose.type = Expose;
    exposed.xexpose.serial = 42;
    exposed.xexpose.window = 7;
    exposed.xexpose.count = 1;
    auto nextArea = exposed;
    nextArea.xexpose.y = 100;
    nextArea.xexpose.count = 0;
    EXPECT_FALSE (isSameQueuedXEvent (exposed, nextArea)) << "two areas of one exposure";
}

TEST (QueuedXEvents, AnEventLeftInXlibsQueueIsHandledAndAnIdleWatchSleeps)
{
    if (xDisplay() == nullptr)
        GTEST_SKIP() << "needs an X display";

    handleQueuedXEvents();

    juce::Component window;
    window.setBounds (100, 100, 200, 150);
    window.addToDesktop (0);
    window.setVisible (true);
    pump (200);

    // An event read into Xlib's queue by a call that waits for a reply: the connection then has
    // nothing to read, and JUCE's own handler is not called for it.
    const auto strandEvent = [&window]
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x11 = juce::X11Symbols::getInstance();
        XEvent message {};
        message.xclient.type = ClientMessage;
        message.xclient.window = xWindowOf (window);
        message.xclient.message_type = x11->xInternAtom (xDisplay(), "CORVANTA_TEST_MESSAGE", False);
        message.xclient.format = 32;
        x11->xSendEvent (xDisplay(), xWindowOf (window), False, NoEventMask, &message);
        x11->xSync (xDisplay(), False);
    };

    strandEvent();
    ASSERT_GT (queuedXEvents(), 0);
    EXPECT_TRUE (pumpUntil ([]
                            { return queuedXEvents() == 0; }))
        << "the queued event was not handled";

    // With nothing queued and no window opening or closing, the timer stops.
    EXPECT_TRUE (pumpUntil ([]
                            { return ! isWatchingQueuedXEvents(); }))
        << "the idle watch kept its timer running";

    // A window closing wakes it, and an event stranded then is handled again.
    {
        juce::Component popup;
        popup.setBounds (150, 150, 50, 50);
        popup.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        popup.setVisible (true);
        pump (50);
    }
    EXPECT_TRUE (pumpUntil ([]
                            { return isWatchingQueuedXEvents(); }))
        << "a window closing did not wake the watch";
    strandEvent();
    EXPECT_TRUE (pumpUntil ([]
                            { return queuedXEvents() == 0; }))
        << "the event queued after waking was not handled";

    // Asleep, with no mouse, focus or window change to wake it: an event read in by a request
    // that waited for its reply (a close request from the window manager, say) is handled.
    ASSERT_TRUE (pumpUntil ([]
                            { return ! isWatchingQueuedXEvents(); }));
    strandEvent();
    EXPECT_TRUE (pumpUntil ([]
                            { return queuedXEvents() == 0; }))
        << "an event read in while the watch slept was not handled";
}

TEST (FixedWindowSize, HintsGiveTheKeptSizeWhateverTheWindowsSize)
{
    const juce::Point<int> kept (750, 500);
    for (const auto bounds : { juce::Rectangle<int> (10, 20, 750, 500), juce::Rectangle<int> (10, 20, 750, 501), juce::Rectangle<int> (0, 0, 780, 918), juce::Rectangle<int> (-5, 40, 100, 80) })
    {
        const auto hints = FixedWindowSize::hintsFor (bounds, kept);
        EXPECT_EQ (hints.position, bounds.getPosition());
        EXPECT_EQ (hints.size, kept) << bounds.toString();
        EXPECT_EQ (hints.minimum, kept) << bounds.toString();
        EXPECT_EQ (hints.maximum, kept) << bounds.toString();
    }
}

TEST (FixedWindowSize, TheHintsStayAtTheKeptSizeAfterAMoveAndAResize)
{
    if (xDisplay() == nullptr)
        GTEST_SKIP() << "needs an X display";

    auto content = std::make_unique<juce::Component>();
    content->setSize (600, 400);
    juce::Component::SafePointer<juce::DialogWindow> dialog (launchDialog ("Fixed", std::move (content), false, juce::Point<int> (750, 500)));
    ASSERT_NE (dialog, nullptr);
    pump (200);

    struct Step
    {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Step> steps {
        { "opened", [] {} },
        { "moved", [&dialog]
          { dialog->setTopLeftPosition (dialog->getX() + 40, dialog->getY() + 30); } },
        { "resized one pixel taller", [&dialog]
          { dialog->setSize (750, 501); } },
        { "resized larger", [&dialog]
          { dialog->setSize (780, 918); } },
        { "moved after the resize", [&dialog]
          { dialog->setTopLeftPosition (dialog->getX() - 20, dialog->getY()); } },
    };
    for (const auto& step : steps)
    {
        step.apply();
        pump (50);
        const auto limits = sizeLimitsOf (*dialog);
        EXPECT_EQ (limits.minWidth, 750) << step.what;
        EXPECT_EQ (limits.minHeight, 500) << step.what;
        EXPECT_EQ (limits.maxWidth, 750) << step.what;
        EXPECT_EQ (limits.maxHeight, 500) << step.what;
    }
    delete dialog.getComponent();
}

TEST (MenuBarWithEmptyMenus, TheFrameworksBarHasOneChildPerTitleInOrder)
{
    // The empty menus are found by the child under the mouse: its index is the title's.
    MenuNames names;
    MenuBarWithEmptyMenus bar (&names);
    bar.setSize (600, 24);

    const auto titles = names.getMenuBarNames();
    ASSERT_EQ (bar.getNumChildComponents(), titles.size());
    int x = 0;
    for (int i = 0; i < titles.size(); ++i)
    {
        const auto title = bar.getChildComponent (i)->getBounds();
        EXPECT_EQ (title.getX(), x) << titles[i];
        EXPECT_EQ (title.getWidth(), bar.getLookAndFeel().getMenuBarItemWidth (bar, i, titles[i])) << titles[i];
        EXPECT_EQ (title.getHeight(), bar.getHeight()) << titles[i];
        x = title.getRight();
    }
}
} // namespace corvanta::test
