/*
 * Checks the menu bar from its data to its dispatch: the three menus listed by MenuBarContents,
 * the popup menus built from them, what MenuCommands::run does for each item id, and the texts the
 * message boxes carry. RecordingActions stands in for MenuActions and turns every call into one
 * line of a caller-owned StringArray, so a test compares a whole sequence of calls at once. The
 * window tests give the window a recorder through setMenuActions, then check that menuItemSelected
 * and showHelpDialog make the same calls as running the commands directly.
 */
#include "app/MainWindow.h"
#include "app/MenuBarContents.h"
#include "app/MenuCommands.h"
#include "dialogs/ProductInfo.h"

#include <gtest/gtest.h>

#include <regex>

namespace corvanta::test
{
namespace
{
    /** Notes every call as one line: "box <title>", "open <address>" or "audio settings". */
    class RecordingActions : public MenuActions
    {
    public:
        // Holds a reference to the caller's array, which must outlive the recorder; the window
        // tests hand the recorder to the window while the test keeps reading the array.
        explicit RecordingActions (juce::StringArray& c)
            : calls (c) {}

        void showMessageBox (const MessageBoxText& box) override
        {
            calls.add ("box " + box.title);
            // The whole box is kept, not only its title, so the help test can compare title and
            // message against MessageBoxTexts::help.
            lastBox = box;
        }
        void openWebPage (const juce::String& address) override { calls.add ("open " + address); }
        void showAudioSettings() override { calls.add ("audio settings"); }

        juce::StringArray& calls;
        MessageBoxText lastBox;
    };

    /** "text" per item, "---" per separator. */
    juce::StringArray itemTexts (const juce::PopupMenu& menu, juce::Array<int>* ids = nullptr)
    {
        juce::StringArray texts;
        // Walks only the top level of the menu, in order.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            texts.add (item.isSeparator ? "---" : item.text);
            // Separators add "---" to the texts but no id, so ids lines up with the non-separator
            // items only; Settings gives three texts and two ids.
            if (ids != nullptr && ! item.isSeparator)
                ids->add (item.itemID);
            if (! item.isSeparator)
            {
                // Every real item must be a plain entry: enabled, unticked, with no shortcut text,
                // image or submenu.
                EXPECT_TRUE (item.isEnabled) << item.text;
                EXPECT_FALSE (item.isTicked) << item.text;
                EXPECT_EQ (item.shortcutKeyDescription, juce::String()) << item.text;
                EXPECT_EQ (item.image, nullptr) << item.text;
                EXPECT_EQ (item.subMenu, nullptr) << item.text;
            }
        }
        return texts;
    }

    // Taken from the build setting, so the expected page addresses follow whatever address the
    // build is configured with.
    const juce::String site = CORVANTA_SITE_ADDRESS;
} // namespace

TEST (MenuBar, MenusItemsAndIdsInOrder)
{
    const auto& menus = MenuBarContents::programMenus();
    // Exactly three menus; the loop below indexes expected by the same position.
    ASSERT_EQ (menus.size(), 3u);

    struct Expected
    {
        const char* name;
        juce::StringArray texts;
        juce::Array<int> ids;
    };
    // File has no items at all; Settings uses 10 and 12 with 11 unused, and Help uses 20 to 25
    // with a separator after its fourth item.
    const Expected expected[] {
        { "File", {}, {} },
        { "Settings", { "Audio Settings...", "---", "Check For Updates..." }, { 10, 12 } },
        { "Help",
          { "Getting Started", "Keyboard Shortcuts", "Understanding Scale Detection", "MIDI File Management", "---", "Online Documentation...", "Report an Issue..." },
          { 20, 21, 22, 23, 24, 25 } },
    };

    // Seeded with the about id, which sits in none of the three menus, so it is checked for
    // clashes with the menu ids too.
    juce::Array<int> allIds { MenuBarContents::ids::about };
    for (size_t i = 0; i < menus.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_STREQ (menus[i].name, expected[i].name);
        juce::Array<int> ids;
        EXPECT_EQ (itemTexts (MenuBarContents::toPopupMenu (menus[i]), &ids), expected[i].texts);
        EXPECT_EQ (ids, expected[i].ids);
        allIds.addArray (ids);
    }

    // Sorting puts equal ids side by side, so comparing each pair of neighbours finds any
    // duplicate.
    auto sorted = allIds;
    sorted.sort();
    for (int i = 1; i < sorted.size(); ++i)
        EXPECT_NE (sorted[i - 1], sorted[i]) << "ids are unique across the menus";
}

TEST (MenuBar, EveryIdIsDispatchedOnTheIdAlone)
{
    struct Case
    {
        int id;
        juce::StringArray calls;
    };
    // Ids 0, 11, 26 and -1 lie next to or between the used ones and must cause no call; id 12
    // shows its box first, then opens the updates page with the version in the query.
    const Case cases[] {
        { 1, { "box About Corvanta" } },
        { 10, { "audio settings" } },
        { 12, { "box Check For Updates", "open " + site + "/updates?v=1.0.8" } },
        { 20, { "box Getting Started with Corvanta" } },
        { 21, { "box Keyboard Shortcuts" } },
        { 22, { "box Understanding Scale Detection" } },
        { 23, { "box MIDI File Management" } },
        { 24, { "open " + site + "/docs" } },
        { 25, { "open " + site + "/support" } },
        { 0, {} },
        { 11, {} },
        { 26, {} },
        { -1, {} },
    };

    MainWindow window ("Corvanta");
    juce::StringArray windowCalls;
    window.setMenuActions (std::make_unique<RecordingActions> (windowCalls));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        juce::StringArray calls;
        RecordingActions actions (calls);
        MenuCommands::run (c.id, actions);
        EXPECT_EQ (calls, c.calls);

        windowCalls.clear();
        // Four menu indices per id, 99 among them, so the window must record the expected calls
        // four times over.
        for (int menuIndex : { 0, 2, 3, 99 })
            window.menuItemSelected (c.id, menuIndex);
        juce::StringArray fourTimes;
        for (int i = 0; i < 4; ++i)
            fourTimes.addArray (c.calls);
        EXPECT_EQ (windowCalls, fourTimes) << "the menu index plays no part";
    }
}

TEST (MenuBar, HelpTopicsMatchExactlyElseTheHelpBox)
{
    struct Case
    {
        const char* topic;
        const char* title;
    };
    // Only these four exact topics pick their text; the Help menu's own item text, another letter
    // case, a trailing space or an empty topic all fall back to the box titled Help.
    const Case cases[] {
        { "Getting Started", "Getting Started with Corvanta" },
        { "Keyboard Shortcuts", "Keyboard Shortcuts" },
        { "Scale Detection", "Understanding Scale Detection" },
        { "MIDI Management", "MIDI File Management" },
        { "Understanding Scale Detection", "Help" },
        { "getting started", "Help" },
        { "MIDI MANAGEMENT", "Help" },
        { "Scale Detection ", "Help" },
        { "", "Help" },
    };

    MainWindow window ("Corvanta");
    juce::StringArray calls;
    // A reference is taken before ownership moves into the window, so lastBox stays readable for
    // as long as the window lives.
    auto recording = std::make_unique<RecordingActions> (calls);
    auto& actions = *recording;
    window.setMenuActions (std::move (recording));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.topic);
        calls.clear();
        window.showHelpDialog (c.topic);
        EXPECT_EQ (calls, juce::StringArray ("box " + juce::String (c.title)));
        EXPECT_EQ (actions.lastBox, MessageBoxTexts::help (c.topic));
    }
    // Any unknown topic gets this same generic message.
    EXPECT_EQ (MessageBoxTexts::help ("x").message, "Select a help topic from the Help menu.");
}

TEST (MenuBar, MessageTexts)
{
    const auto buildDate = ProductInfo::buildDate();
    // The date must be a three-letter English month, a day whose first character is a space or 1
    // to 3, and a four-digit year, each part separated by one space.
    EXPECT_TRUE (std::regex_match (buildDate.toStdString(), std::regex ("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}")))
        << buildDate;

    EXPECT_EQ (MessageBoxTexts::about(),
               (MessageBoxText { "About Corvanta", "Version: 1.0.8\nBuild Date: " + buildDate + "\n\nA powerful MIDI file browser and analyzer\nwith built-in piano synthesizer.\n\n" }));
    EXPECT_EQ (MessageBoxTexts::update(), (MessageBoxText { "Check For Updates", "Checking for updates...\n\nCurrent Version: 1.0.8" }));

    // Each help text: how it starts and ends, its line count and its bullets.
    const auto bullet = juce::String::charToString ((juce::juce_wchar) 0x2022);
    struct Case
    {
        const char* topic;
        const char* start;
        const char* end;
        int lines, bullets;
    };
    // Line counts come from StringArray::fromLines, so blank lines count; bullet counts are the
    // number of U+2022 characters in the text.
    const Case cases[] {
        { "Getting Started", "Welcome to Corvanta!\n\n1. ADD A LIBRARY\n   Click the '+' button", "   Use 'All Types' to filter between chords and single notes.", 19, 0 },
        { "Keyboard Shortcuts", "PLAYBACK\n  Space       - Play/Stop current MIDI file\n", "FILE MANAGEMENT\n  Star icon   - Toggle favorite", 16, 0 },
        { "Scale Detection", "Corvanta analyzes every note", "filter using the 'All Types' dropdown.", 14, 4 },
        { "MIDI Management", "ORGANIZING YOUR LIBRARY\nAdd multiple library folders", "The file will be imported at the current position.", 17, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.topic);
        const auto message = MessageBoxTexts::help (c.topic).message;
        EXPECT_TRUE (message.startsWith (c.start)) << message;
        EXPECT_TRUE (message.endsWith (c.end)) << message;
        EXPECT_EQ (juce::StringArray::fromLines (message).size(), c.lines);
        // Each bullet is one character, so the length lost by removing them all is their count.
        EXPECT_EQ (message.length() - message.replace (bullet, {}).length(), c.bullets);
        // A text with bullets must write at least one as two spaces, the bullet and a space.
        EXPECT_TRUE (message.contains ("  " + bullet + " ") || c.bullets == 0);
    }
}

TEST (MenuBar, SiteAddressIsTheBuildSetting)
{
    EXPECT_EQ (ProductInfo::siteAddress(), site);
    // A scheme and no trailing slash let webPage join a path that begins with a slash without
    // doubling it, as the /faq check shows.
    EXPECT_TRUE (site.startsWith ("https://") || site.startsWith ("http://"));
    EXPECT_FALSE (site.endsWithChar ('/'));
    EXPECT_EQ (ProductInfo::webPage ("/faq"), site + "/faq");
}
} // namespace corvanta::test
