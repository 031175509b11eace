/*
 * Watches one folder with Linux inotify for files renamed into it or closed after writing, and
 * drains the queued events when asked. The descriptor is non-blocking, so takeCompletedNames
 * returns at once when nothing is queued; if setup fails, fd or watch stays negative and
 * isWatching reports false.
 */
#include "StoreWriteWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace corvanta::test
{
StoreWriteWatch::StoreWriteWatch (const juce::File& folder)
    : fd (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
{
    if (fd >= 0)
        watch = inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_MOVED_TO | IN_CLOSE_WRITE);
}

StoreWriteWatch::~StoreWriteWatch()
{
    if (fd >= 0)
        close (fd);
}

juce::StringArray StoreWriteWatch::takeCompletedNames()
{
    juce::StringArray names;
    alignas (inotify_event) char buffer[8192];

    for (;;)
    {
        const auto length = read (fd, buffer, sizeof (buffer));
        if (length <= 0)
            break;

        for (ssize_t offset = 0; offset < length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
            if (event->len > 0)
            {
                const auto name = juce::String::fromUTF8 (event->name);
                if (! name.startsWithChar ('.'))
                    names.add (name);
            }
            // Each record is the fixed header followed by len name bytes, so this steps to the
            // next record in the buffer.
            offset += (ssize_t) sizeof (inotify_event) + (ssize_t) event->len;
        }
    }
    return names;
}
} // namespace corvanta::test
