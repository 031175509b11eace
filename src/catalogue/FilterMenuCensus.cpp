/*
 * Keeps each record's census entries so the key and tag filter menus can be counted again after a
 * change without a full pass. Each record's entries are stored flat and counted into a TextCensus
 * along with a place that orders every occurrence. When records change, each one first takes back
 * its counts, then counts its fresh entries. After that, any entry whose first occurrence was
 * removed has its new first occurrence searched for. KeyMenuCensus keeps two such censuses and
 * TagMenuCensus keeps one, each driven by changes taken from a RecordChangeLog through its own
 * reader.
 */
#include "catalogue/FilterMenuCensus.h"

#include "catalogue/RecordPrefetch.h"

#include <algorithm>

namespace corvanta
{
namespace
{
    // Packs the record position into the high 32 bits and the slot within its list into the low 32
    // bits, with the slot clamped. Comparing places therefore orders by record and then by slot.
    // Position 3, slot 5 gives 3 << 32 | 5.
    std::uint64_t placeOf (size_t position, size_t index)
    {
        return (std::uint64_t) position << 32 | (std::uint64_t) std::min (index, (size_t) 0xffffffffu);
    }

    size_t positionOfPlace (std::uint64_t place) { return (size_t) (place >> 32); }

    // A text counts only when it is non-empty and differs from MIDIFileInfo::noneText.
    bool determined (std::string_view text)
    {
        return ! text.empty() && text != MIDIFileInfo::noneText;
    }

    /** The relative key a record counts. */
    struct RelativeEntries
    {
        EntryByAddress known;

        void operator() (const MIDIFileInfo& record, TextCensus& census, std::vector<int>& out)
        {
            // known.entryOf maps the record's text to a census entry through the lambda. An
            // undetermined text gives TextCensus::none, and nothing is appended for it.
            const int entry = known.entryOf (record.relativeKey, [&] (std::string_view text)
                                             { return determined (text) ? census.entryOf (text) : TextCensus::none; });
            if (entry != TextCensus::none)
                out.push_back (entry);
        }
    };

    /** The key a record counts after the mode cut, then its key tags unless one is that key. */
    struct KeyEntries
    {
        EntryByAddress knownKeys, knownTags;

        void operator() (const MIDIFileInfo& record, TextCensus& census, std::vector<int>& out)
        {
            // The key is counted under its mode cut, so "A Minor (Maj 6th)" and "A Minor" share
            // one entry.
            const int ownKey = knownKeys.entryOf (record.key, [&] (std::string_view text)
                                                  { return determined (text) ? census.entryOf (modeCutBytes (text)) : TextCensus::none; });
            if (ownKey != TextCensus::none)
                out.push_back (ownKey);

            for (const auto& tag : record.tags)
            {
                const int keyTag = knownTags.entryOf (tag, [&] (std::string_view text)
                                                      { return hasKeyEndingBytes (text) ? census.entryOf (text) : TextCensus::none; });
                // Comparing with ownKey stops a record whose key tag matches its own key from
                // counting that key twice. Two equal key tags on one record still count twice.
                if (keyTag != TextCensus::none && keyTag != ownKey)
                    out.push_back (keyTag);
            }
        }
    };

    /** Every tag of a record, once per occurrence. */
    struct TagEntries
    {
        EntryByAddress known;

        void operator() (const MIDIFileInfo& record, TextCensus& census, std::vector<int>& out)
        {
            // A tag repeated on one record appends an entry for each occurrence, so it counts that
            // many times.
            for (const auto& tag : record.tags)
                out.push_back (known.entryOf (tag, [&] (std::string_view text)
                                              { return census.entryOf (text); }));
        }
    };
} // namespace

//==============================================================================
void RecordCensus::clear()
{
    census = TextCensus();
    entries.clear();
    starts.clear();
    lengths.clear();
    unused = 0;
}

void RecordCensus::setEntries (size_t position, const std::vector<int>& counted)
{
    // A position past the known records grows starts and lengths. It, and any positions skipped
    // over, get an empty list at the current end.
    if (position >= starts.size())
    {
        starts.resize (position + 1, entries.size());
        lengths.resize (position + 1, 0);
    }

    // A list no longer than the old one overwrites its slot in place, and the leftover slots
    // become unused. A longer list abandons the whole old slot and is appended at the end. For
    // example, a record going from 3 entries to 1 copies one entry, adds 2 to unused and ends with
    // length 1.
    if (counted.size() <= lengths[position])
    {
        std::copy (counted.begin(), counted.end(), entries.begin() + (std::ptrdiff_t) starts[position]);
        unused += lengths[position] - counted.size();
    }
    else
    {
        unused += lengths[position];
        starts[position] = entries.size();
        entries.insert (entries.end(), counted.begin(), counted.end());
    }
    lengths[position] = (unsigned) counted.size();
}

void RecordCensus::countEntries (size_t position)
{
    // Each entry is counted with its place, so the census can record where it was first seen.
    const auto* first = entries.data() + starts[position];
    for (unsigned i = 0; i < lengths[position]; ++i)
        census.count (first[i], placeOf (position, i));
}

void RecordCensus::takeBack (size_t position, std::vector<std::pair<int, size_t>>& lost)
{
    // A position never set belongs to a new record, which has counted nothing yet.
    if (position >= starts.size())
        return;

    const auto* first = entries.data() + starts[position];
    for (unsigned i = 0; i < lengths[position]; ++i)
    {
        const auto entry = (size_t) first[i];
        --census.counts[entry];
        // Only an entry whose first occurrence lies in this record loses it. Because firstSeen is
        // reset at the first such slot, a record holding the entry twice adds it to lost only
        // once.
        if (census.firstSeen[entry] != TextCensus::unseen && positionOfPlace (census.firstSeen[entry]) == position)
        {
            // Its first occurrence is gone: the next one is looked for once all are counted.
            census.firstSeen[entry] = TextCensus::unseen;
            lost.emplace_back (first[i], position);
        }
    }
}

void RecordCensus::findFirstSeenAgain (const std::vector<std::pair<int, size_t>>& lost, size_t recordCount)
{
    // Nothing before the lost place held the text, except records counted again, which
    // have already given their places: the first occurrence from there on is the answer.
    for (const auto& [entry, from] : lost)
    {
        auto& first = census.firstSeen[(size_t) entry];
        // An entry no longer counted anywhere stays unseen.
        if (census.counts[(size_t) entry] <= 0)
        {
            first = TextCensus::unseen;
            continue;
        }

        // If counting again gave the entry a new first place, only records up to that one can hold
        // an earlier occurrence; otherwise the search runs to the last record. For example, lost
        // from record 5 and placed again at record 9 slot 2: records 5 to 9 are searched, and a
        // hit at record 7 slot 0 wins through the min.
        const auto last = std::min (recordCount, first == TextCensus::unseen ? recordCount : positionOfPlace (first) + 1);
        bool found = false;
        for (auto position = from; position < last && ! found; ++position)
        {
            const auto* list = entries.data() + starts[position];
            for (unsigned i = 0; i < lengths[position]; ++i)
            {
                if (list[i] == entry)
                {
                    first = std::min (first, placeOf (position, i));
                    found = true;
                    break;
                }
            }
        }
    }
}

void RecordCensus::compact()
{
    // Copies each record's live slice in position order, so abandoned slots drop out and starts
    // point into the packed vector.
    std::vector<int> packed;
    packed.reserve (entries.size() - unused);
    for (size_t position = 0; position < starts.size(); ++position)
    {
        const auto start = starts[position];
        starts[position] = packed.size();
        packed.insert (packed.end(), entries.begin() + (std::ptrdiff_t) start, entries.begin() + (std::ptrdiff_t) (start + lengths[position]));
    }
    entries.swap (packed);
    unused = 0;
}

template <typename EntriesOf>
void RecordCensus::recount (const std::vector<MIDIFileInfo>& files, unsigned texts, EntriesOf&& entriesOf)
{
    // Counting in position order makes each entry's first count its first-seen place.
    clear();
    starts.reserve (files.size());
    lengths.reserve (files.size());
    entries.reserve (files.size() * 2);
    for (size_t i = 0; i < files.size(); ++i)
    {
        // At the start of each block of recordsWarmedAtOnce records, the texts named by texts are
        // warmed for that block before they are read.
        if (i % recordsWarmedAtOnce == 0)
            warmRecordTexts (files, i, i + recordsWarmedAtOnce, texts);
        scratch.clear();
        entriesOf (files[i], census, scratch);
        setEntries (i, scratch);
        countEntries (i);
    }
}

template <typename EntriesOf>
void RecordCensus::update (const std::vector<MIDIFileInfo>& files, const std::vector<size_t>& positions, EntriesOf&& entriesOf)
{
    // Every changed record takes back its counts before any counts again. This way,
    // findFirstSeenAgain runs only once all current counts are in.
    std::vector<std::pair<int, size_t>> lost;
    for (const auto position : positions)
        takeBack (position, lost);

    for (const auto position : positions)
    {
        scratch.clear();
        entriesOf (files[position], census, scratch);
        setEntries (position, scratch);
        countEntries (position);
    }

    findFirstSeenAgain (lost, files.size());
    // Compaction waits until more than 4096 slots, and more than half the vector, are unused, so
    // small edits do not copy the whole vector.
    if (unused > 4096 && unused * 2 > entries.size())
        compact();
}

std::vector<size_t> RecordCensus::countedInFirstSeenOrder() const
{
    std::vector<size_t> order;
    for (size_t i = 0; i < census.size(); ++i)
        if (census.counts[i] > 0)
            order.push_back (i);
    // Only entries still counted are ordered, by their packed places, which sort by record and
    // then by slot.
    std::sort (order.begin(), order.end(), [this] (size_t a, size_t b)
               { return census.firstSeen[a] < census.firstSeen[b]; });
    return order;
}

//==============================================================================
void KeyMenuCensus::update (const std::vector<MIDIFileInfo>& files, const RecordChangeLog* log)
{
    // Both censuses are brought up to date from one take of the changes, with the same positions
    // for each.
    auto changes = log != nullptr ? log->take (reader, files.size()) : RecordChangeLog::Changes {};
    if (changes.everything)
    {
        relatives.recount (files, keyTexts, RelativeEntries {});
        // The keys census warms tag texts as well, since KeyEntries reads each record's tags.
        keys.recount (files, keyTexts | tagTexts, KeyEntries {});
    }
    else if (! changes.positions.empty())
    {
        relatives.update (files, changes.positions, RelativeEntries {});
        keys.update (files, changes.positions, KeyEntries {});
    }
}

FilterMenu KeyMenuCensus::menu (const juce::String& shownText, const juce::String& pendingKeyFilter) const
{
    return writeKeyFilterMenu (relatives.census, relatives.countedInFirstSeenOrder(), keys.census, keys.countedInFirstSeenOrder(), shownText, pendingKeyFilter);
}

void TagMenuCensus::update (const std::vector<MIDIFileInfo>& files, const RecordChangeLog* log)
{
    auto changes = log != nullptr ? log->take (reader, files.size()) : RecordChangeLog::Changes {};
    if (changes.everything)
        tags.recount (files, tagTexts, TagEntries {});
    else if (! changes.positions.empty())
        tags.update (files, changes.positions, TagEntries {});
}

FilterMenu TagMenuCensus::menu (const juce::String& shownText, const juce::String& pendingTagFilter) const
{
    return writeTagFilterMenu (tags.census, tags.countedInFirstSeenOrder(), shownText, pendingTagFilter);
}
} // namespace corvanta
