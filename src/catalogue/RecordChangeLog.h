#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvanta
{
/** Which records changed since a reader last looked, so work derived from the whole
    catalogue (the filtered list, the filter menus) can redo only those. Three kinds of
    change: records changed in place (by position), records appended at the end, and
    anything else (moved, erased, replaced), after which every reader starts over. */
class RecordChangeLog
{
public:
    /** One reader's place in the log. A fresh one sees everything as changed. */
    struct Reader
    {
        std::uint64_t revision = 0;
        size_t knownCount = 0;
        size_t logSeen = 0;
    };

    struct Changes
    {
        /** Redo everything: positions is empty then. */
        bool everything = true;
        /** Changed and appended positions, ascending, each once, all below the count. */
        std::vector<size_t> positions;
    };

    /** Records moved, were erased or replaced: every reader starts over. */
    void everythingChanged();

    /** The record at this position changed in place. */
    void recordChanged (size_t position);

    /** What changed for this reader since its last call, given the current number of
        records (appended ones are those past the count it knew); moves the reader on. */
    Changes take (Reader& reader, size_t recordCount) const;

private:
    /** Past this many entries readers start over, which keeps the log short. */
    static constexpr size_t maxEntries = 8192;

    std::uint64_t revision = 1;
    std::vector<size_t> changed;
};
} // namespace corvanta
