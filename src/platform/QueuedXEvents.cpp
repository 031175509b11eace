// JUCE's X11 declarations (its window system and the libX11 it loads) come only with this.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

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

    private:
        // Twice this is the longest an event waits. JUCE's own handling goes first: an event
        // found at the head of the queue on two ticks in a row is one nothing else was going to
        // handle. Handled on the first tick that saw them, the events read while a combo box's
        // menu opens closed that menu again at once.
        static constexpr int intervalMs = 30;
        // Ticks with nothing queued and no window opened or closed before the timer stops.
        static constexpr int idleTicksBeforeSleeping = 50;

        void wake()
        {
            idleTicks = 0;
            if (! isTimerRunning())
                startTimer (intervalMs);
        }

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
                stopTimer();
        }

        ::Display* const display;
        const int connection;
        std::optional<XEvent> headLastTick;
        int windowsLastTick = -1;
        int idleTicks = 0;
    };

    QueuedXEventWatch* runningWatch = nullptr; // deleted with JUCE's other singletons

    QueuedXEventWatch::~QueuedXEventWatch()
    {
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
}

bool isWatchingQueuedXEvents() { return runningWatch != nullptr && runningWatch->isWatching(); }
} // namespace corvanta
