#include "catalogue/LibraryMembership.h"

namespace corvanta
{
bool belongsToLibrary (const MIDIFileInfo& record, const Library& library)
{
    if (record.libraryName != library.name || library.path.isEmpty())
        return false;
    if (! record.fullPath.startsWith (library.path))
        return false;
    if (library.path.endsWithChar ('/'))
        return true;

    // Runs for every record on every filter pass: look at the byte after the folder in
    // place rather than building folder + "/".
    return record.fullPath.toRawUTF8()[library.path.getNumBytesAsUTF8()] == '/';
}
} // namespace corvanta
