#include "catalogue/LibraryWalker.h"
#include "catalogue/Utf8Text.h"

#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace corvanta
{
struct LibraryWalker::Folder
{
    std::string path;
    unsigned long long device = 0, inode = 0;
    std::vector<std::string> names;
    size_t nextName = 0;
};

LibraryWalker::LibraryWalker (const juce::File& folder)
{
    auto root = folder.getFullPathName().toStdString();
    if (! root.empty() && root[0] == '/')
        enter (std::move (root));
}

LibraryWalker::~LibraryWalker() = default;

bool LibraryWalker::hasMidiExtension (const char* name)
{
    const auto* dot = std::strrchr (name, '.');
    return dot != nullptr && (strcasecmp (dot, ".mid") == 0 || strcasecmp (dot, ".midi") == 0);
}

bool LibraryWalker::isOpenAbove (unsigned long long device, unsigned long long inode) const
{
    for (auto& folder : open)
        if (folder->device == device && folder->inode == inode)
            return true;
    return false;
}

void LibraryWalker::enter (std::string path)
{
    struct stat info;
    if (::stat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return;
    if (isOpenAbove ((unsigned long long) info.st_dev, (unsigned long long) info.st_ino))
        return;

    auto* dir = ::opendir (path.c_str());
    if (dir == nullptr)
        return;

    auto folder = std::make_unique<Folder>();
    folder->device = (unsigned long long) info.st_dev;
    folder->inode = (unsigned long long) info.st_ino;

    while (auto* entry = ::readdir (dir))
    {
        const char* name = entry->d_name;
        if (std::strcmp (name, ".") != 0 && std::strcmp (name, "..") != 0)
            folder->names.emplace_back (name);
    }
    ::closedir (dir);

    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    folder->path = path == "/" ? std::string() : std::move (path);
    open.push_back (std::move (folder));
}

LibraryWalker::Outcome LibraryWalker::next (juce::File& file, int& entryBudget)
{
    while (! open.empty())
    {
        auto& folder = *open.back();
        if (folder.nextName >= folder.names.size())
        {
            open.pop_back();
            continue;
        }

        if (entryBudget <= 0)
            return Outcome::budgetSpent;
        --entryBudget;

        const auto& name = folder.names[folder.nextName++];

        // A name that is not UTF-8 cannot be kept in the stores, which are; such a file is
        // left out rather than stored under a name that names nothing.
        if (! Utf8Text::isValid (name.data(), name.size()))
            continue;

        auto path = folder.path + "/" + name;

        struct stat info;
        if (::stat (path.c_str(), &info) != 0)
            continue;

        if (S_ISDIR (info.st_mode))
        {
            enter (std::move (path));
            continue;
        }

        if (S_ISREG (info.st_mode) && hasMidiExtension (name.c_str()))
        {
            file = juce::File (juce::String::fromUTF8 (path.data(), (int) path.size()));
            return Outcome::found;
        }
    }
    return Outcome::finished;
}
} // namespace corvanta
