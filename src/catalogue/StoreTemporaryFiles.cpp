#include "catalogue/StoreTemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta::StoreTemporaryFiles
{
namespace
{
    constexpr const char* storeNames[] = { "libraries.json", "filecache.json", "uistate.json", "favorites.txt", "recently_played.txt" };

    constexpr const char* suffix = ".tmp";

    /** Names tried before a save gives up: each clash is a leftover of a process that had
        this process's id, or a file someone else put there. */
    constexpr int attemptsToCreate = 100;

    bool startsWith (const std::string& text, const std::string& start) { return text.compare (0, start.size(), start) == 0; }

    bool endsWith (const std::string& text, const std::string& end)
    {
        return text.size() >= end.size() && text.compare (text.size() - end.size(), end.size(), end) == 0;
    }

    bool isDigits (const std::string& text) { return ! text.empty() && text.find_first_not_of ("0123456789") == std::string::npos; }

    /** The writer's process id of a name of nameFor's form for one of the stores; 0 when
        the name is not of that form. */
    pid_t writerOf (const std::string& name)
    {
        for (auto* store : storeNames)
        {
            const auto prefix = "." + std::string (store) + ".";
            if (name.size() <= prefix.size() + std::char_traits<char>::length (suffix) || ! startsWith (name, prefix) || ! endsWith (name, suffix))
                continue;

            const auto middle = name.substr (prefix.size(), name.size() - prefix.size() - std::char_traits<char>::length (suffix));
            const auto dash = middle.find ('-');
            if (dash == std::string::npos)
                return 0;
            const auto pid = middle.substr (0, dash);
            const auto serial = middle.substr (dash + 1);
            // 0 and negative numbers would make kill() signal whole process groups.
            if (! isDigits (pid) || ! isDigits (serial) || pid[0] == '0' || pid.size() > 10)
                return 0;
            const auto value = std::stoll (pid);
            return value <= INT_MAX ? (pid_t) value : 0;
        }
        return 0;
    }

    /** Earlier versions named their temporary files after JUCE's TemporaryFile: "." + the
        store's name without its extension + "_temp" + hexadecimal digits (and, on a clash,
        "_" and a number) + the extension. */
    bool isEarlierTemporaryName (const std::string& name)
    {
        for (auto* store : storeNames)
        {
            const std::string storeName (store);
            const auto dot = storeName.rfind ('.');
            const auto prefix = "." + storeName.substr (0, dot) + "_temp";
            const auto extension = storeName.substr (dot);
            if (name.size() <= prefix.size() + extension.size() || ! startsWith (name, prefix) || ! endsWith (name, extension))
                continue;

            const auto middle = name.substr (prefix.size(), name.size() - prefix.size() - extension.size());
            if (middle.find_first_not_of ("0123456789abcdef_") == std::string::npos && middle[0] != '_')
                return true;
        }
        return false;
    }

    /** A process of another user answers EPERM: it runs all the same. */
    bool isRunning (pid_t pid) { return ::kill (pid, 0) == 0 || errno != ESRCH; }

} // namespace

std::string nameFor (const std::string& fileName, pid_t pid, unsigned serial)
{
    return "." + fileName + "." + std::to_string (pid) + "-" + std::to_string (serial) + suffix;
}

Temporary::Temporary (const juce::File& target)
{
    static std::atomic<unsigned> serials { 0 };

    const auto folder = target.getParentDirectory();
    const auto fileName = target.getFileName().toStdString();
    for (int attempt = 0; attempt < attemptsToCreate; ++attempt)
    {
        const auto candidate = folder.getChildFile (nameFor (fileName, ::getpid(), serials++));
        // O_EXCL: never a file another writer has open, nor a link planted in its place.
        const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0)
        {
            ::close (fd);
            file = candidate;
            created = true;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

Temporary::~Temporary()
{
    if (created)
        ::unlink (file.getFullPathName().toRawUTF8());
}

void removeLeftovers (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    auto* dir = ::opendir (path.c_str());
    if (dir == nullptr)
        return;

    std::vector<std::string> names;
    while (auto* entry = ::readdir (dir))
        names.emplace_back (entry->d_name);
    ::closedir (dir);

    const auto now = ::time (nullptr);
    for (const auto& name : names)
    {
        const auto writer = writerOf (name);
        if (writer == 0 && ! isEarlierTemporaryName (name))
            continue;

        const auto leftover = path + "/" + name;
        struct stat info;
        if (::lstat (leftover.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
            continue;
        if (now - info.st_mtime > longestSaveSeconds || (writer != 0 && ! isRunning (writer)))
            ::unlink (leftover.c_str());
    }
}
} // namespace corvanta::StoreTemporaryFiles
