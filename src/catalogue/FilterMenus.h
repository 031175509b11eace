#pragma once

#include "analysis/MIDIFileInfo.h"

#include <vector>

namespace corvanta
{
/** One line of a filter box's menu, in the order the box gets them. */
struct FilterMenuEntry
{
    enum class Kind
    {
        item,
        separator,
        heading
    };

    Kind kind = Kind::item;
    /** Item id (1 "All Keys"/"All Tags", 2 and up the rest); 0 for separators and headings. */
    int id = 0;
    /** Item text with its count suffix, or the section heading; empty for separators. */
    juce::String text;

    bool operator== (const FilterMenuEntry& other) const
    {
        return kind == other.kind && id == other.id && text == other.text;
    }
};

/** The full contents of a filter box. Apply with clear (async notification), then
    addItem / addSeparator / addSectionHeading in order, then
    setSelectedId (selectedId, dontSendNotification). */
struct FilterMenu
{
    std::vector<FilterMenuEntry> entries;
    int selectedId = 1;
    /** The pending text restored from "uistate.json" was taken up: empty it. */
    bool pendingConsumed = false;
};

static constexpr const char* allKeysText = "All Keys";
static constexpr const char* allTagsText = "All Tags";

/** The key filter box: "All Keys", then the relative keys, then the keys and key tags,
    each section after a separator and ordered by root pitch class.
    shownText is the box's current text; pendingKeyFilter the bare key restored at start-up. */
FilterMenu buildKeyFilterMenu (const std::vector<MIDIFileInfo>& allFiles,
                               const juce::String& shownText,
                               const juce::String& pendingKeyFilter);

/** The tag filter box: "All Tags", then the category sections, "Uncategorized", "Keys"
    and "BPM", each after a separator and a heading. */
FilterMenu buildTagFilterMenu (const std::vector<MIDIFileInfo>& allFiles,
                               const juce::String& shownText,
                               const juce::String& pendingTagFilter);

/** Root pitch class used to order menu entries: 0..12 from the first letter and an
    accidental, 999 when the text starts with no note letter. withSlashStep takes the part
    before "/" first ("C#/A#m" -> 1). */
int rootPitchClass (const juce::String& text, bool withSlashStep);

/** The text ends with a blank and one of "Major", "Minor", "Dim", "Sus", "Dominant". */
bool hasKeyEnding (const juce::String& text);
} // namespace corvanta
