#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** One library folder of the sidebar. */
struct Library
{
    juce::String name;
    juce::String path;
    bool enabled = false;
    int fileCount = 0;
    bool scanning = false;
};
} // namespace corvanta
