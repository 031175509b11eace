// JUCE's X11 declarations (its window system and the libX11 it loads) come only with this.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <optional>

#include "platform/QueuedXEvents.h"

namespace corvanta
{
namespace
{
    class QueuedXEventWatch : private juce::Timer,
                              public juce::DeletedAtShutdown
    {
    public:
        explicit QueuedXEventWatch (::Display* displayToWatch)
            : display (displayToWatch), connection (juce::X11Symbols::getInstance()->xConnectionNumber (displayToWatch))
        {
            startTimer (intervalMs);
        }

        ~QueuedXEventWatch() override;

    private:
        // Twice this is the longest an event waits. JUCE's own handling goes first: an event
        // found at the head of the queue on two ticks in a row is one nothing else was going to
        // handle. Handled on the first tick that saw them, the events read while a combo box's
        // menu opens closed that menu again at once.
        static constexpr int intervalMs = 30;

        void timerCallback() override
        {
            // The queue as it stands: nothing is read from or written to the connection.
            const auto head = [this]() -> std::optional<unsigned long>
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                auto* x11 = juce::X11Symbols::getInstance();
                if (x11->xEventsQueued (display, QueuedAlready) <= 0)
                    return std::nullopt;
                XEvent event;
                x11->xPeekEvent (display, &event);
                return event.xany.serial;
            }();

            const bool waited = head.has_value() && head == headLastTick;
            headLastTick = head;
            if (waited)
            {
                headLastTick.reset();
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
            }
        }

        ::Display* const display;
        const int connection;
        std::optional<unsigned long> headLastTick;
    };

    QueuedXEventWatch* runningWatch = nullptr; // deleted with JUCE's other singletons

    QueuedXEventWatch::~QueuedXEventWatch() { runningWatch = nullptr; }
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
} // namespace corvanta
