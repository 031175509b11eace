// JUCE's X11 declarations (its window system and the libX11 it loads) come only with this.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <dlfcn.h>
#include <optional>

#include "platform/QueuedXEventIdentity.h"
#include "platform/QueuedXEvents.h"
#include "platform/WrittenForJuce.h"

CORVANTA_WRITTEN_FOR_JUCE_7_0_5 ("QueuedXEvents (the X connection's handler reached through JUCE's event loop)");

namespace corvanta
{
namespace
{
    class QueuedXEventWatch : private juce::Timer,
                              private juce::MouseListener,
                              private juce::FocusChangeListener,
                              public juce::DeletedAtShutdown
    {
    public:
        explicit QueuedXEventWatch (::Display* displayToWatch)
            : display (displayToWatch), connection (juce::X11Symbols::getInstance()->xConnectionNumber (displayToWatch))
        {
            // Windows open and close on the mouse, and a closing window or a focus change
            // reports here; the first window is still to open.
            auto& desktop = juce::Desktop::getInstance();
            desktop.addGlobalMouseListener (this);
            desktop.addFocusChangeListener (this);
            wake();
        }

        ~QueuedXEventWatch() override;

        bool isWatching() const { return isTimerRunning(); }

        void wake()
        {
            idleTicks = 0;
            awake = true;
            if (! isTimerRunning())
                startTimer (intervalMs);
        }

        // Read by the function Xlib calls after each request, on any thread that makes one.
        static inline std::atomic<bool> awake { false };

    private:
        // Twice this is the longest an event waits. JUCE's own handling goes first: an event
        // found at the head of the queue on two ticks in a row is one nothing else was going to
        // handle. Handled on the first tick that saw them, the events read while a combo box's
        // menu opens closed that menu again at once.
        static constexpr int intervalMs = 30;
        // Ticks with nothing queued and no window opened or closed before the timer stops.
        static constexpr int idleTicksBeforeSleeping = 50;

        void mouseMove (const juce::MouseEvent&) override { wake(); }
        void mouseDown (const juce::MouseEvent&) override { wake(); }
        void mouseUp (const juce::MouseEvent&) override { wake(); }
        void mouseDrag (const juce::MouseEvent&) override { wake(); }
        void mouseExit (const juce::MouseEvent&) override { wake(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { wake(); }
        void globalFocusChanged (juce::Component*) override { wake(); }

        void timerCallback() override
        {
            // The queue as it stands: nothing is read from or written to the connection.
            const auto head = [this]() -> std::optional<XEvent>
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                auto* x11 = juce::X11Symbols::getInstance();
                if (x11->xEventsQueued (display, QueuedAlready) <= 0)
                    return std::nullopt;
                XEvent event;
                x11->xPeekEvent (display, &event);
                return event;
            }();

            const auto windows = juce::ComponentPeer::getNumPeers();
            const bool windowsChanged = windows != windowsLastTick;
            windowsLastTick = windows;

            const bool waited = head.has_value() && headLastTick.has_value() && isSameQueuedXEvent (*head, *headLastTick);
            headLastTick = head;
            if (waited)
            {
                headLastTick.reset();
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
            }

            if (head.has_value() || windowsChanged)
                idleTicks = 0;
            else if (++idleTicks >= idleTicksBeforeSleeping)
            {
                awake = false;
                stopTimer();
            }
        }

        ::Display* const display;
        const int connection;
        std::optional<XEvent> headLastTick;
        int windowsLastTick = -1;
        int idleTicks = 0;
    };

    QueuedXEventWatch* runningWatch = nullptr; // deleted with JUCE's other singletons

    using AfterRequest = int (*) (::Display*);
    using SetAfterRequest = AfterRequest (*) (::Display*, AfterRequest);

    SetAfterRequest setAfterRequest = nullptr;
    AfterRequest previousAfterRequest = nullptr;
    std::atomic<bool> wakePosted { false };

    // A request that waits for a reply (the tooltip's pointer query, several times a second
    // even when idle) reads every event sent meanwhile off the connection. Found there while
    // the watch sleeps, an event would wait for the next one the server sends: a window
    // manager's close request could wait for ever. Such a request wakes the watch instead.
    int afterRequest (::Display* display)
    {
        if (! QueuedXEventWatch::awake.load (std::memory_order_relaxed)
            && juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0
            && ! wakePosted.exchange (true))
        {
            juce::MessageManager::callAsync ([]
                                             {
                                                 wakePosted = false;
                                                 if (runningWatch != nullptr)
                                                     runningWatch->wake(); });
        }
        return previousAfterRequest != nullptr ? previousAfterRequest (display) : 0;
    }

    // Xlib's after-request hook is not among the functions JUCE loads from libX11; the
    // library is the one JUCE has already opened.
    SetAfterRequest findSetAfterRequest()
    {
        auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (library == nullptr)
            return nullptr;
        auto* symbol = dlsym (library, "XSetAfterFunction");
        dlclose (library);
        return reinterpret_cast<SetAfterRequest> (symbol);
    }

    QueuedXEventWatch::~QueuedXEventWatch()
    {
        if (setAfterRequest != nullptr)
            setAfterRequest (display, previousAfterRequest);
        awake = false;
        auto& desktop = juce::Desktop::getInstance();
        desktop.removeGlobalMouseListener (this);
        desktop.removeFocusChangeListener (this);
        runningWatch = nullptr;
    }
} // namespace

void handleQueuedXEvents()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (runningWatch != nullptr)
        return;

    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    runningWatch = new QueuedXEventWatch (windowSystem->getDisplay());

    setAfterRequest = findSetAfterRequest();
    if (setAfterRequest != nullptr)
        previousAfterRequest = setAfterRequest (windowSystem->getDisplay(), afterRequest);
}

bool isWatchingQueuedXEvents() { return runningWatch != nullptr && runningWatch->isWatching(); }
} // namespace corvanta
