/*
 * Keeps a bounded list of changed record positions and a revision. Each Reader remembers how far
 * it has read, and take() gives it the sorted, distinct positions changed since then, or has it
 * start over.
 */
#include "catalogue/RecordChangeLog.h"

#include <algorithm>

namespace corvanta
{
void RecordChangeLog::everythingChanged()
{
    ++revision;
    changed.clear();
}

void RecordChangeLog::recordChanged (size_t position)
{
    // Past maxEntries, a single revision step replaces the whole list.
    if (changed.size() >= maxEntries)
        everythingChanged();
    else
        changed.push_back (position);
}

RecordChangeLog::Changes RecordChangeLog::take (Reader& reader, size_t recordCount) const
{
    Changes changes;
    const bool startOver = reader.revision != revision || reader.knownCount > recordCount || reader.logSeen > changed.size();
    if (! startOver)
    {
        changes.everything = false;
        for (auto i = reader.logSeen; i < changed.size(); ++i)
            if (changed[i] < reader.knownCount)
                changes.positions.push_back (changed[i]);
        std::sort (changes.positions.begin(), changes.positions.end());
        changes.positions.erase (std::unique (changes.positions.begin(), changes.positions.end()), changes.positions.end());
        // Logged positions at or past knownCount were dropped above and come back here as new
        // records. For example, knownCount 10 with 12 records and log 3, 11, 3 gives 3, 10, 11.
        for (auto position = reader.knownCount; position < recordCount; ++position)
            changes.positions.push_back (position);
    }

    reader.revision = revision;
    reader.knownCount = recordCount;
    reader.logSeen = changed.size();
    return changes;
}
} // namespace corvanta
