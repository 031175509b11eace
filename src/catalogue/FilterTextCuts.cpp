/*
 * Builds the "name (count)" item texts of the filter boxes and cuts them back to bare names. Each
 * cut returns its input unchanged unless its pattern sits at the end.
 */
#include "catalogue/FilterTextCuts.h"

namespace corvanta
{
juce::String applyKeyCut (const juce::String& text)
{
    if (text.isEmpty() || ! text.endsWithChar (')'))
        return text;

    const int open = text.lastIndexOfChar ('(');
    if (open < 1)
        return text;

    // Walk by pointer: indexing a UTF-8 string by character is linear each time.
    auto p = text.getCharPointer() + (open - 1);
    if (p.getAndAdvance() != ' ')
        return text;

    ++p; // the "("
    // Every character after "(" must be a digit, up to the ")" that ends the text. An earlier ")"
    // fails the digit test, so "D Dorian (Maj 2nd)" stays whole.
    for (auto c = p.getAndAdvance(); c != ')' || ! p.isEmpty(); c = p.getAndAdvance())
        if (c < '0' || c > '9')
            return text;

    return text.substring (0, open - 1);
}

juce::String applyTagCut (const juce::String& text)
{
    if (! text.containsChar ('(') || ! text.endsWithChar (')'))
        return text;

    // Everything from the first " (" is cut, so "Lead (Soft) (2)" gives "Lead".
    const int cut = text.indexOf (" (");
    return cut < 0 ? text : text.substring (0, cut);
}

juce::String applyModeCut (const juce::String& key)
{
    if (! key.endsWithChar (')'))
        return key;

    const int cut = key.indexOf (" (Maj ");
    return cut < 0 ? key : key.substring (0, cut);
}

juce::String withCountSuffix (const juce::String& name, int count)
{
    return name + " (" + juce::String (count) + ")";
}
} // namespace corvanta
