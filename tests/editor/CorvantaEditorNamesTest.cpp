/*
 * Checks name sorting and case-folding search in the file list for names in Latin with accents,
 * Greek, Cyrillic and Japanese. The fixture adds nine such files, and shownNames joins the
 * filtered list's names with "|", so one comparison checks both the contents and the order.
 */
#include "EditorHarness.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
namespace
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    class EditorWithAccentedNames : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            for (auto name : { "Zed.mid", "École 2.mid", "alpha.mid", "Ölfass.mid", "été.mid", "Яблоко.mid", "ёлка.mid", "Ωmega.mid", "夜のピアノ.mid" })
                h.addFile (utf8 (name));
            h.writeStores();
            editor = &h.open();
            ASSERT_EQ (h.rows(), 9);
        }

        juce::String shownNames() const
        {
            juce::StringArray names;
            for (const auto& f : editor->catalogue.filteredFiles)
                names.add (f.fileName);
            return names.joinIntoString ("|");
        }

        EditorHarness h;
        CorvantaEditor* editor = nullptr;
    };
} // namespace

TEST_F (EditorWithAccentedNames, NameSortPutsAccentedNamesWithTheirLetterInAnyScript)
{
    // Id 3 is treated here as the name sort. The expected order puts accented names among their
    // base letters, then Greek, then Cyrillic, then Japanese.
    editor->sortCombo.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (shownNames(), utf8 ("alpha.mid|École 2.mid|été.mid|Ölfass.mid|Zed.mid|Ωmega.mid|ёлка.mid|Яблоко.mid|夜のピアノ.mid"));
}

TEST_F (EditorWithAccentedNames, SearchFoldsCaseInAnyScript)
{
    const std::pair<const char*, const char*> cases[] = {
        { "é", "École 2.mid|été.mid" },
        { "ÉCOLE", "École 2.mid" },
        { "ölf", "Ölfass.mid" },
        { "ÖLF", "Ölfass.mid" },
        { "ωmeg", "Ωmega.mid" },
        { "ЯБЛ", "Яблоко.mid" },
        { "Ёлк", "ёлка.mid" },
        { "ピアノ", "夜のピアノ.mid" },
    };
    for (const auto& [typed, found] : cases)
    {
        SCOPED_TRACE (utf8 (typed));
        // The true argument sends the change notification, and the pump gives the filter time to
        // run before the names are read.
        editor->searchBox.setText (utf8 (typed), true);
        h.pump (20);
        EXPECT_EQ (shownNames(), utf8 (found));
    }
}
} // namespace corvanta::test
