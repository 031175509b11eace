#include "catalogue/LibraryMembership.h"

namespace corvanta
{
bool belongsToLibrary (const MIDIFileInfo& record, const Library& library)
{
    if (record.libraryName != library.name)
        return false;

    auto folder = library.path;
    if (folder.isEmpty())
        return false;
    if (! folder.endsWithChar ('/'))
        folder << '/';
    return record.fullPath.startsWith (folder);
}
} // namespace corvanta
