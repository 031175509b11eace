#include "analysis/FileNameKey.h"

namespace corvanta
{
juce::String extractKeyFromFilename (const juce::String&)
{
    return {};
}
} // namespace corvanta
