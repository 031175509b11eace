/*
 * Byte-wise equality of two XEvent copies, padding included.
 */
#include "platform/QueuedXEventIdentity.h"

#include <cstring>

namespace corvanta
{
bool isSameQueuedXEvent (const XEvent& a, const XEvent& b) { return std::memcmp (&a, &b, sizeof (XEvent)) == 0; }
} // namespace corvanta
