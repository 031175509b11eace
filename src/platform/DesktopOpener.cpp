#include "platform/DesktopOpener.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace corvanta
{
namespace
{
    constexpr const char* opener = "xdg-open";

    juce::File findOnPath (const juce::String& program)
    {
        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});

        for (const auto& dir : juce::StringArray::fromTokens (path, ":", {}))
        {
            if (! juce::File::isAbsolutePath (dir))
                continue; // a relative entry would run whatever the current folder holds

            const auto candidate = juce::File (dir).getChildFile (program);
            if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                return candidate;
        }

        return {};
    }

    // Started openers are kept until they have exited, so that none is left as a zombie.
    std::vector<std::unique_ptr<juce::ChildProcess>>& startedOpeners()
    {
        static std::vector<std::unique_ptr<juce::ChildProcess>> processes;
        return processes;
    }

    void forgetFinishedOpeners()
    {
        auto& processes = startedOpeners();
        processes.erase (std::remove_if (processes.begin(), processes.end(), [] (auto& p)
                                         { return ! p->isRunning(); }),
                         processes.end());
    }
} // namespace

bool openWithDesktop (const juce::String& argument)
{
    forgetFinishedOpeners();

    const auto program = findOnPath (opener);
    if (argument.isEmpty() || program == juce::File())
        return false;

    auto process = std::make_unique<juce::ChildProcess>();
    if (! process->start (juce::StringArray { program.getFullPathName(), argument }, 0))
        return false;

    startedOpeners().push_back (std::move (process));
    return true;
}

bool openWebPage (const juce::String& address)
{
    if (! (address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://")))
        return false;

    return openWithDesktop (address);
}
} // namespace corvanta
