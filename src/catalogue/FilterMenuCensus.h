#pragma once

#include "catalogue/FilterMenus.h"
#include "catalogue/RecordChangeLog.h"
#include "catalogue/TextCensus.h"

#include <vector>

namespace corvanta
{
/** A census of texts over the records, kept per record, so that a record that changed
    takes back what it counted and counts again: the counts and the first-seen order are
    always those a fresh pass over every record gives. */
class RecordCensus
{
public:
    TextCensus census;

    /** Counts every record afresh. entriesOf (record, census, entries) appends the census
        entries the record counts, in the order the record meets them; texts are the
        RecordTexts it reads. */
    template <typename EntriesOf>
    void recount (const std::vector<MIDIFileInfo>& files, unsigned texts, EntriesOf&& entriesOf);

    /** Counts the records at these positions (ascending; past the last known record they
        are new) again. */
    template <typename EntriesOf>
    void update (const std::vector<MIDIFileInfo>& files, const std::vector<size_t>& positions, EntriesOf&& entriesOf);

    /** The entries counted at least once, in first-seen order. */
    std::vector<size_t> countedInFirstSeenOrder() const;

private:
    void clear();
    void setEntries (size_t position, const std::vector<int>& entries);
    void countEntries (size_t position);
    void takeBack (size_t position, std::vector<std::pair<int, size_t>>& lost);
    void findFirstSeenAgain (const std::vector<std::pair<int, size_t>>& lost, size_t recordCount);
    void compact();

    /** Each record's entries, flat: record i's are entries[starts[i]] onwards,
        lengths[i] of them. A record counted again gets fresh room at the end. */
    std::vector<int> entries;
    std::vector<size_t> starts;
    std::vector<unsigned> lengths;
    size_t unused = 0;
    std::vector<int> scratch;
};

/** What the key filter menu counts: the relative keys, and the keys with the key tags. */
class KeyMenuCensus
{
public:
    /** Brings the counts up to date: everything when log is null or says so. */
    void update (const std::vector<MIDIFileInfo>& files, const RecordChangeLog* log);
    FilterMenu menu (const juce::String& shownText, const juce::String& pendingKeyFilter) const;

private:
    RecordChangeLog::Reader reader;
    RecordCensus relatives, keys;
};

/** What the tag filter menu counts: every tag occurrence. */
class TagMenuCensus
{
public:
    void update (const std::vector<MIDIFileInfo>& files, const RecordChangeLog* log);
    FilterMenu menu (const juce::String& shownText, const juce::String& pendingTagFilter) const;

private:
    RecordChangeLog::Reader reader;
    RecordCensus tags;
};
} // namespace corvanta

namespace corvanta
{
/** The menus written from their censuses; order lists the counted entries in first-seen
    order. */
FilterMenu writeKeyFilterMenu (const TextCensus& relatives,
                               const std::vector<size_t>& relativeOrder,
                               const TextCensus& keys,
                               const std::vector<size_t>& keyOrder,
                               const juce::String& shownText,
                               const juce::String& pendingKeyFilter);
FilterMenu writeTagFilterMenu (const TextCensus& tags,
                               const std::vector<size_t>& order,
                               const juce::String& shownText,
                               const juce::String& pendingTagFilter);

/** hasKeyEnding on the text's bytes. */
bool hasKeyEndingBytes (std::string_view text);
/** The mode cut of a key, on its bytes. */
std::string_view modeCutBytes (std::string_view key);
} // namespace corvanta
