/*
 * Supplies the compiler's build date and the site address from a build definition; the build fails
 * when that definition is missing.
 */
#include "dialogs/ProductInfo.h"

#ifndef CORVANTA_SITE_ADDRESS
    #error "CORVANTA_SITE_ADDRESS is set by the build"
#endif

namespace corvanta::ProductInfo
{
juce::String buildDate() { return __DATE__; }

juce::String siteAddress() { return CORVANTA_SITE_ADDRESS; }

juce::String webPage (const juce::String& path) { return siteAddress() + path; }
} // namespace corvanta::ProductInfo
