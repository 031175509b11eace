#pragma once

#include <juce_core/juce_core.h>

namespace corvanta
{
/** What the message boxes and the settings window say about the product. */
namespace ProductInfo
{
    static constexpr const char* name = "Corvanta";

    /** The version users see; the application object reports "1.0.0". */
    static constexpr const char* displayVersion = "1.0.8";

    /** The compiler's date of this build, 11 characters, such as "Jan  1 2026". */
    juce::String buildDate();

    /** The base address of the product's web site (scheme and host, no trailing slash), a
        build setting: CMake's CORVANTA_SITE_ADDRESS. */
    juce::String siteAddress();

    /** siteAddress followed by path, such as "/docs". */
    juce::String webPage (const juce::String& path);
} // namespace ProductInfo
} // namespace corvanta
