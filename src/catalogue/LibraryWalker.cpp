#include "catalogue/LibraryWalker.h"
#include "catalogue/Utf8Text.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace corvanta
{
namespace
{
    /** Errors that walking again would meet again. */
    bool isLasting (int error)
    {
        return error == EACCES || error == EPERM || error == ELOOP || error == ENAMETOOLONG;
    }
} // namespace

struct LibraryWalker::Folder
{
    std::string path;
    unsigned long long device = 0, inode = 0;
    std::vector<std::string> names;
    size_t nextName = 0;
};

LibraryWalker::LibraryWalker (const juce::File& folder, ReadHook hook)
    : root (folder.getFullPathName().toStdString()), beforeRead (std::move (hook))
{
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

bool LibraryWalker::isStill (const std::string& path, unsigned long long device, unsigned long long inode) const
{
    struct stat info;
    return ::stat (path.empty() ? "/" : path.c_str(), &info) == 0 && S_ISDIR (info.st_mode)
           && (unsigned long long) info.st_dev == device && (unsigned long long) info.st_ino == inode;
}

void LibraryWalker::enter (std::string path)
{
    if (beforeRead)
        beforeRead (path);

    struct stat info;
    if (::stat (path.c_str(), &info) != 0)
    {
        if (open.empty() || ! isLasting (errno))
            cutShort = true;
        return;
    }
    if (! S_ISDIR (info.st_mode))
    {
        cutShort = cutShort || open.empty();
        return;
    }
    if (isOpenAbove ((unsigned long long) info.st_dev, (unsigned long long) info.st_ino))
        return;

    auto* dir = ::opendir (path.c_str());
    if (dir == nullptr)
    {
        // A folder that vanished between its listing and now, or a disk that failed; a
        // locked sub-folder stays locked, but a root that cannot be read is no walk at all.
        if (open.empty() || ! isLasting (errno))
            cutShort = true;
        return;
    }

    auto folder = std::make_unique<Folder>();
    folder->device = (unsigned long long) info.st_dev;
    folder->inode = (unsigned long long) info.st_ino;
    if (open.empty())
    {
        rootDevice = folder->device;
        rootInode = folder->inode;
    }

    for (;;)
    {
        errno = 0;
        auto* entry = ::readdir (dir);
        if (entry == nullptr)
        {
            if (errno != 0)
                cutShort = true;
            break;
        }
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

void LibraryWalker::entryCheckFailed (int error, Folder& folder)
{
    if (isLasting (error))
        return;

    // A name that is gone from a folder still there was deleted, or is a link that leads
    // nowhere. Gone with its folder, the folder was moved or unmounted, and so is the rest.
    if ((error == ENOENT || error == ENOTDIR) && isStill (folder.path, folder.device, folder.inode))
        return;

    cutShort = true;
    if (error == ENOENT || error == ENOTDIR)
        folder.nextName = folder.names.size();
}

void LibraryWalker::rootChecked()
{
    if (! cutShort && ! isStill (root, rootDevice, rootInode))
        cutShort = true;
}

LibraryWalker::Outcome LibraryWalker::next (std::string& path, int& entryBudget)
{
    if (! started)
    {
        started = true;
        if (root.empty() || root[0] != '/')
        {
            cutShort = true;
            return Outcome::finished;
        }
        enter (root);
        if (open.empty())
            return Outcome::finished;
    }

    while (! open.empty())
    {
        auto& folder = *open.back();
        if (folder.nextName >= folder.names.size())
        {
            open.pop_back();
            if (open.empty())
                rootChecked();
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

        auto entryPath = folder.path + "/" + name;
        if (beforeRead)
            beforeRead (entryPath);

        struct stat info;
        if (::stat (entryPath.c_str(), &info) != 0)
        {
            entryCheckFailed (errno, folder);
            continue;
        }

        if (S_ISDIR (info.st_mode))
        {
            enter (std::move (entryPath));
            continue;
        }

        if (S_ISREG (info.st_mode) && hasMidiExtension (name.c_str()))
        {
            path = std::move (entryPath);
            return Outcome::found;
        }
    }
    return Outcome::finished;
}
} // namespace corvanta
