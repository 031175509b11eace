#include "dialogs/ClearCache.h"

namespace corvanta
{
void clearCache (const juce::File& dataFolder)
{
    if (! dataFolder.isDirectory())
        return;

    // exists() follows links: a link whose target is gone must go as well.
    const auto cache = dataFolder.getChildFile ("cache");
    if (cache.exists() || cache.isSymbolicLink())
        cache.deleteRecursively (false);

    const auto analysisCache = dataFolder.getChildFile ("analysis_cache.json");
    if (analysisCache.exists() || analysisCache.isSymbolicLink())
        analysisCache.deleteFile();
}
} // namespace corvanta
