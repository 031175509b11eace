/*
 * Tests how the catalogue writes and reads its store files: the JSON stores for libraries, the
 * file cache and the UI state, and the text stores for favourites and recently played. Write tests
 * build records in memory, call a save method and compare the file's exact bytes with text built
 * by crlf. Read tests put a store in place with writeStore, call loadLibraries, readUIState,
 * readFavorites or readRecentlyPlayed on a fresh catalogue from makeCatalogue, and check the
 * records, pending selections and queues that follow. Later tests cover failures: folders sitting
 * where stores belong, a read-only store folder, unreadable stores kept as .bak copies, and a
 * saved catalogue loaded back.
 */
#include "CatalogueTestHost.h"

#include "analysis/FileNameTags.h"
#include "catalogue/StoreFiles.h"
#include "catalogue/StoreJsonWriter.h"
#include "catalogue/Utf8Text.h"

#include <functional>
#include <limits>

namespace corvanta::test
{
namespace
{
    // Joins the lines with CRLF but adds no final break, so expected JSON stores end right at the
    // closing brace. Each literal is read as UTF-8, so escaped bytes in the expected text compare
    // equal to the writer's UTF-8 output.
    juce::String crlf (std::initializer_list<const char*> lines)
    {
        juce::StringArray joined;
        for (auto* line : lines)
            joined.add (juce::String::fromUTF8 (line));
        return joined.joinIntoString ("\r\n");
    }

    // Reads the raw bytes and decodes them as UTF-8 with no line-end conversion, so comparisons
    // see every CR exactly as written. A missing file leaves the block empty and gives an empty
    // string.
    juce::String bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize());
    }

    // Sets only the path, the file name (the path's last component) and the library. Every other
    // field keeps its MIDIFileInfo default, and the exact-output tests rely on those defaults.
    MIDIFileInfo record (const juce::String& path, const juce::String& library)
    {
        MIDIFileInfo info;
        info.fullPath = path;
        info.fileName = juce::File (path).getFileName();
        info.libraryName = library;
        return info;
    }
} // namespace

using CatalogueStores = CatalogueTest;

// Asking for the store folder or the favourites file does not create the folder, but asking for
// the UI state file does. That is why the checks run in this order.
TEST_F (CatalogueStores, StoreFolderIsCorvantaInTheConfigFolder)
{
    EXPECT_EQ (Catalogue::getStoreFolder(), home.storeFolder());
    EXPECT_FALSE (home.storeFolder().exists());
    Catalogue::getFavoritesFile();
    EXPECT_FALSE (home.storeFolder().exists());
    EXPECT_EQ (Catalogue::getUIStateFile(), store ("uistate.json"));
    EXPECT_TRUE (home.storeFolder().isDirectory());
}

// Only name, path and enabled are written for each library; the count of 7 and the last flag are
// not. Quotes inside a name are escaped with backslashes, and non-ASCII text stays as UTF-8.
// selectedFilePath comes from the player's loaded path here.
TEST_F (CatalogueStores, LibrariesAreWrittenExactly)
{
    catalogue->libraries = { { "Pack", "/music/Pack", true, 7, true },
                             { juce::String::fromUTF8 ("Caf\xc3\xa9 \"Keys\""), juce::String::fromUTF8 ("/music/Caf\xc3\xa9"), false, 0, false } };
    host.loadedPath = "/music/Pack/a.mid";
    ASSERT_TRUE (catalogue->saveLibraries());

    EXPECT_EQ (bytesOf (store ("libraries.json")),
               crlf ({ "{",
                       "  \"libraries\": [",
                       "    {",
                       "      \"name\": \"Pack\",",
                       "      \"path\": \"/music/Pack\",",
                       "      \"enabled\": true",
                       "    },",
                       "    {",
                       "      \"name\": \"Caf\xc3\xa9 \\\"Keys\\\"\",",
                       "      \"path\": \"/music/Caf\xc3\xa9\",",
                       "      \"enabled\": false",
                       "    }",
                       "  ],",
                       "  \"selectedFilePath\": \"/music/Pack/a.mid\"",
                       "}" }));
}

// The order of choice is: a selectedFileIndex inside filteredFiles wins; an index past the end (2
// with two rows) falls back to host.loadedPath; with neither, the member is left out.
TEST_F (CatalogueStores, SelectedFilePathOfTheLibrariesStore)
{
    catalogue->filteredFiles = { record ("/m/a.mid", "m"), record ("/m/b.mid", "m") };

    struct Case
    {
        const char* name;
        juce::String loaded;
        int selected;
        const char* expected;
    };
    const Case cases[] = {
        { "the selected row first, as the UI state has it", "/m/z.mid", 1, "  \"selectedFilePath\": \"/m/b.mid\"" },
        { "else the player's file", "/m/z.mid", 2, "  \"selectedFilePath\": \"/m/z.mid\"" },
        { "the selected row without a player's file", {}, 0, "  \"selectedFilePath\": \"/m/a.mid\"" },
        { "else left out", {}, 2, "  \"libraries\": []" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.loadedPath = c.loaded;
        catalogue->selectedFileIndex = c.selected;
        ASSERT_TRUE (catalogue->saveLibraries());
        const auto lines = juce::StringArray::fromLines (bytesOf (store ("libraries.json")));
        // fromLines splits the CRLF text and the last line is the closing brace, so size() - 2 is
        // the last member. Its trailing comma is trimmed. When selectedFilePath is absent, that
        // line is the empty libraries array.
        EXPECT_EQ (lines[lines.size() - 2].trimCharactersAtEnd (","), juce::String (c.expected));
    }
}

// Fields come in a fixed order. Whole doubles keep a decimal part (4.0) or take the exponent form
// (1.0e6), and the 64-bit fileSize is written as a plain integer. The favourite and analyzing
// flags are not part of this store, and cacheVersion follows the files array.
TEST_F (CatalogueStores, FileCacheIsWrittenExactly)
{
    auto first = record ("/music/Pack/a.mid", "Pack");
    first.key = "A Minor";
    first.relativeKey = "C/Am";
    first.duration = 2.5;
    first.durationBeats = 4.0;
    first.bpm = 120.0;
    first.fileSize = 123456789012;
    first.instrument = "Acoustic Grand Piano";
    first.mood = "Calm";
    first.analyzed = true;
    first.containsChords = true;
    first.tags = { "A Minor", "Bass" };
    first.favorite = true;
    first.analyzing = true;

    // The tab in this path must come out escaped as \t in both fullPath and fileName.
    // durationBeats is shortened to the form formatDouble gives.
    auto second = record (juce::String::fromUTF8 ("/music/Pack/\xe2\x99\xaf tab\t.mid"), "Pack");
    second.durationBeats = 0.1234567890123456;
    second.bpm = 1.0e6;
    second.containsSingleNotes = true;

    catalogue->allFiles = { first, second };
    ASSERT_TRUE (catalogue->saveFileCache());

    EXPECT_EQ (bytesOf (store ("filecache.json")),
               crlf ({ "{",
                       "  \"files\": [",
                       "    {",
                       "      \"fullPath\": \"/music/Pack/a.mid\",",
                       "      \"fileName\": \"a.mid\",",
                       "      \"libraryName\": \"Pack\",",
                       "      \"key\": \"A Minor\",",
                       "      \"relativeKey\": \"C/Am\",",
                       "      \"duration\": 2.5,",
                       "      \"durationBeats\": 4.0,",
                       "      \"bpm\": 120.0,",
                       "      \"fileSize\": 123456789012,",
                       "      \"instrument\": \"Acoustic Grand Piano\",",
                       "      \"mood\": \"Calm\",",
                       "      \"analyzed\": true,",
                       "      \"containsChords\": true,",
                       "      \"containsSingleNotes\": false,",
                       "      \"tags\": [",
                       "        \"A Minor\",",
                       "        \"Bass\"",
                       "      ]",
                       "    },",
                       "    {",
                       "      \"fullPath\": \"/music/Pack/\xe2\x99\xaf tab\\t.mid\",",
                       "      \"fileName\": \"\xe2\x99\xaf tab\\t.mid\",",
                       "      \"libraryName\": \"Pack\",",
                       "      \"key\": \"\",",
                       "      \"relativeKey\": \"\",",
                       "      \"duration\": 0.0,",
                       "      \"durationBeats\": 0.123456789012346,",
                       "      \"bpm\": 1.0e6,",
                       "      \"fileSize\": 0,",
                       "      \"instrument\": \"---\",",
                       "      \"mood\": \"---\",",
                       "      \"analyzed\": false,",
                       "      \"containsChords\": false,",
                       "      \"containsSingleNotes\": true,",
                       "      \"tags\": []",
                       "    }",
                       "  ],",
                       "  \"cacheVersion\": 4",
                       "}" }));
}

TEST_F (CatalogueStores, StoresAreUtf8WhateverTheTextsHold)
{
    // Text from outside that is not UTF-8 (a raw file name) is written as U+FFFD.
    const auto raw = juce::String (juce::CharPointer_UTF8 ("/m/Bad \xff\xc3( \xc3\xa9.mid"));
    // The same bad text goes into a library, a record and a favourite, so each of the three stores
    // holds it.
    catalogue->libraries = { { raw, raw, true, 0, false } };
    catalogue->allFiles = { record (raw, raw) };
    catalogue->allFiles[0].favorite = true;
    ASSERT_TRUE (catalogue->saveLibraries());
    ASSERT_TRUE (catalogue->saveFileCache());
    ASSERT_TRUE (catalogue->saveFavorites());

    for (auto* name : { "libraries.json", "filecache.json", "favorites.txt" })
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (store (name).loadFileAsData (bytes));
        EXPECT_TRUE (Utf8Text::isValid ((const char*) bytes.getData(), bytes.getSize())) << name;
        // Besides being valid UTF-8, every store keeps the valid characters around the replaced
        // bytes.
        EXPECT_TRUE (bytesOf (store (name)).contains (juce::String::fromUTF8 ("/m/Bad \xef\xbf\xbd\xef\xbf\xbd( \xc3\xa9.mid"))) << name;
    }
}

// With nothing in the catalogue, each array is still written, as [] on its member's line, and no
// selectedFilePath member appears. These JSON writers succeed even though no test has created the
// store folder first.
TEST_F (CatalogueStores, EmptyCatalogueWritesEmptyArrays)
{
    ASSERT_TRUE (catalogue->saveFileCache());
    EXPECT_EQ (bytesOf (store ("filecache.json")), crlf ({ "{", "  \"files\": [],", "  \"cacheVersion\": 4", "}" }));
    ASSERT_TRUE (catalogue->saveLibraries());
    EXPECT_EQ (bytesOf (store ("libraries.json")), crlf ({ "{", "  \"libraries\": []", "}" }));
}

TEST_F (CatalogueStores, AsciiStoresMatchJucesOwnWriter)
{
    // The fixed seed makes every run write the same fifty records.
    juce::Random random (42);
    for (int i = 0; i < 50; ++i)
    {
        auto info = record ("/m/f" + juce::String (i) + ".mid", "m");
        info.duration = random.nextDouble() * 600.0 + 1.0;
        info.durationBeats = (double) random.nextInt (64);
        info.bpm = 60.0 + random.nextDouble() * 120.0;
        // The mask keeps fileSize non-negative and below 2^40.
        info.fileSize = random.nextInt64() & 0xffffffffff;
        // Each tag holds a quote and a trailing backslash, so escaping is exercised on every
        // record.
        info.tags.add ("Tag \"" + juce::String (i) + "\"\\");
        catalogue->allFiles.push_back (info);
    }
    ASSERT_TRUE (catalogue->saveFileCache());

    const auto written = bytesOf (store ("filecache.json"));
    // Parsing the output and rewriting it with JUCE's own writer must give the same bytes. So for
    // ASCII text the store's layout, escaping and number forms match juce::JSON::toString.
    EXPECT_EQ (written, juce::JSON::toString (juce::JSON::parse (written)));
}

TEST_F (CatalogueStores, DoublesTakeJucesFormWithAtMost15Decimals)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Integral values keep ".0", and so does the mantissa of an exponent form when it is whole
    // (1.0e6, but 1.234567e6). 0.00002 stays in fixed form while 1.0e-6 takes an exponent.
    // Infinity and NaN become null, since JSON has no form for them.
    const Case cases[] = {
        { 0.0, "0.0" },
        { 120.0, "120.0" },
        { -1.5, "-1.5" },
        { 2.25, "2.25" },
        { 15.238095238095237, "15.23809523809524" },
        { 0.1234567890123456, "0.123456789012346" },
        { 0.00002, "0.00002" },
        { 999999.999999, "999999.999999" },
        { 1.0e6, "1.0e6" },
        { 1234567.0, "1.234567e6" },
        { 1.0e-6, "1.0e-6" },
        { std::numeric_limits<double>::infinity(), "null" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
    };
    for (auto& c : cases)
        EXPECT_EQ (StoreJsonWriter::formatDouble (c.value), juce::String (c.text)) << c.value;
}

// By their places in the output, the control values are the search text, the tag filter text, the
// key filter text and the sort option. Only the final " (n)" count is cut: "D Dorian (Maj 2nd)
// (3)" keeps "(Maj 2nd)". The search text's leading space is kept.
TEST_F (CatalogueStores, UIStateIsWrittenExactlyWithTheCountSuffixesCut)
{
    catalogue->selectedLibraryIndex = 4;
    catalogue->filteredFiles = { record ("/m/a.mid", "m") };
    catalogue->selectedFileIndex = 0;
    ASSERT_TRUE (catalogue->saveUIState ({ " bass", "Deep House (4)", "D Dorian (Maj 2nd) (3)", 2 }));

    EXPECT_EQ (bytesOf (store ("uistate.json")),
               crlf ({ "{",
                       "  \"selectedLibraryIndex\": 4,",
                       "  \"selectedFilePath\": \"/m/a.mid\",",
                       "  \"searchText\": \" bass\",",
                       "  \"tagFilter\": \"Deep House\",",
                       "  \"keyFilter\": \"D Dorian (Maj 2nd)\",",
                       "  \"sortOption\": 2",
                       "}" }));

    // No row selected: the pending path; neither: the member is left out.
    catalogue->selectedFileIndex = -1;
    // With selectedFileIndex at -1 no row can supply the path, so pendingSelectedPath is written
    // in its place.
    catalogue->pendingSelectedPath = "/m/pending.mid";
    ASSERT_TRUE (catalogue->saveUIState ({}));
    EXPECT_TRUE (bytesOf (store ("uistate.json")).contains ("\"selectedFilePath\": \"/m/pending.mid\""));
    // With no row and an empty pending path, there is nothing to write and the member is omitted.
    catalogue->pendingSelectedPath = {};
    ASSERT_TRUE (catalogue->saveUIState ({}));
    EXPECT_FALSE (bytesOf (store ("uistate.json")).contains ("selectedFilePath"));
}

TEST_F (CatalogueStores, TextStoresEndEveryLineWithCrLf)
{
    // Favourites are written in allFiles order, not in the order of starring. Index 2 is starred
    // before index 0, yet a.mid comes first.
    catalogue->allFiles = { record ("/m/a.mid", "m"), record ("/m/b.mid", "m"), record ("/m/c.mid", "m") };

    // The text stores' writers do not create the folder.
    EXPECT_FALSE (catalogue->saveFavorites());
    // The folder is made by hand, because the favourites writer will not make it.
    home.storeFolder().createDirectory();
    ASSERT_TRUE (catalogue->saveFavorites());
    // With no starred record, the file is written with zero bytes.
    EXPECT_EQ (store ("favorites.txt").getSize(), 0);

    catalogue->allFiles[2].favorite = true;
    catalogue->allFiles[0].favorite = true;
    ASSERT_TRUE (catalogue->saveFavorites());
    // Unlike the JSON stores, every text line, including the last, ends with CRLF.
    EXPECT_EQ (bytesOf (store ("favorites.txt")), "/m/a.mid\r\n/m/c.mid\r\n");

    // addToRecentlyPlayed writes the store on every call, since no save is called before the file
    // is checked. The newest path comes first, and playing a path again moves it to the front
    // instead of adding a copy: a, b, a gives a, b.
    catalogue->addToRecentlyPlayed ("/m/a.mid");
    catalogue->addToRecentlyPlayed ("/m/b.mid");
    catalogue->addToRecentlyPlayed ("/m/a.mid");
    EXPECT_EQ (bytesOf (store ("recently_played.txt")), "/m/a.mid\r\n/m/b.mid\r\n");
}

// A path holding a line break would come back as two lines, neither of them the path: it is
// left out of the text stores, and keeps its star and its place only until quit. Other
// separators are no line break to the stores' reader, and come back whole.
TEST_F (CatalogueStores, APathHoldingALineBreakIsLeftOutOfTheTextStores)
{
    const struct
    {
        const char* what;
        juce::String path;
        bool stored;
    } cases[] {
        { "LF", "/m/new\nline.mid", false },
        { "CR", "/m/new\rline.mid", false },
        { "CR LF", "/m/new\r\nline.mid", false },
        { "a line break at the end", "/m/end.mid\n", false },
        { "an ordinary name", "/m/plain.mid", true },
        { "U+2028", juce::String::fromUTF8 ("/m/new\xe2\x80\xa8line.mid"), true },
        { "NEL", juce::String::fromUTF8 ("/m/new\xc2\x85line.mid"), true },
        { "a form feed", "/m/new\fline.mid", true },
    };

    // Makes one record per case in case order, so allFiles[i] matches cases[i]. It is called again
    // after the restart so the fresh catalogue gets the same records.
    const auto records = [&]
    {
        std::vector<MIDIFileInfo> made;
        for (const auto& c : cases)
            made.push_back (record (c.path, "m"));
        return made;
    };

    home.storeFolder().createDirectory();
    catalogue->allFiles = records();
    juce::StringArray starred, played;
    for (auto& r : catalogue->allFiles)
        r.favorite = true;
    // Each path is played in case order. The expected list gets only the stored paths, inserted at
    // the front, because the store holds the newest first.
    for (const auto& c : cases)
    {
        catalogue->addToRecentlyPlayed (c.path);
        if (c.stored)
        {
            starred.add (c.path);
            played.insert (0, c.path);
        }
    }
    ASSERT_TRUE (catalogue->saveFavorites());

    EXPECT_EQ (bytesOf (store ("favorites.txt")), starred.joinIntoString ("\r\n") + "\r\n");
    EXPECT_EQ (bytesOf (store ("recently_played.txt")), played.joinIntoString ("\r\n") + "\r\n");
    // In memory all eight paths are kept, newest first, so cases[i] sits at size - 1 - i. Every
    // record also keeps its star until quit.
    ASSERT_EQ (catalogue->recentlyPlayed.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].what);
        EXPECT_TRUE (catalogue->allFiles[i].favorite);
        EXPECT_EQ (catalogue->recentlyPlayed[std::size (cases) - 1 - i], cases[i].path);
    }

    // The next start.
    makeCatalogue();
    catalogue->allFiles = records();
    catalogue->readFavorites();
    catalogue->readRecentlyPlayed();
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (catalogue->allFiles[i].favorite, cases[i].stored) << cases[i].what;
    EXPECT_EQ (juce::StringArray (catalogue->recentlyPlayed.data(), (int) catalogue->recentlyPlayed.size()), played);
    // Saving again after the reload writes the same starred set. The paths that lost their stars
    // do not come back.
    ASSERT_TRUE (catalogue->saveFavorites());
    EXPECT_EQ (bytesOf (store ("favorites.txt")), starred.joinIntoString ("\r\n") + "\r\n");
}

// A favourite whose path has no record (here a drive that is not present) survives a read and a
// save, in file order. Its lone LF ending is rewritten as CRLF.
TEST_F (CatalogueStores, FavouritesWithoutARecordSurviveAndStarLaterRecords)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 2);
    const auto a = pack.getChildFile ("Loop000.mid").getFullPathName();
    const auto b = pack.getChildFile ("Loop001.mid").getFullPathName();
    writeStore ("favorites.txt", "/unplugged/drive.mid\r\n" + b + "\n");

    catalogue->readFavorites();
    ASSERT_TRUE (catalogue->saveFavorites());
    EXPECT_EQ (bytesOf (store ("favorites.txt")), "/unplugged/drive.mid\r\n" + b + "\r\n");

    catalogue->addLibraryFolder (pack);
    walkToEnd();
    // Once the walk has made a record for b, it takes its star from the stored list, and a stays
    // unstarred.
    ASSERT_EQ (catalogue->findRecord (b) >= 0, true);
    EXPECT_TRUE (catalogue->allFiles[(size_t) catalogue->findRecord (b)].favorite);
    EXPECT_FALSE (catalogue->allFiles[(size_t) catalogue->findRecord (a)].favorite);

    // Refresh erases the starred record; the walk brings it back with its star.
    catalogue->libraryMenuCallback (2, 0);
    ASSERT_TRUE (catalogue->saveFavorites());
    EXPECT_TRUE (bytesOf (store ("favorites.txt")).contains (b));
    walkToEnd();
    EXPECT_TRUE (catalogue->allFiles[(size_t) catalogue->findRecord (b)].favorite);
}

TEST_F (CatalogueStores, RecentlyPlayedLoadsEveryLineAndTheNextPreviewTrimsTo50)
{
    juce::String text;
    for (int i = 0; i < 60; ++i)
        text << "/m/" << i << ".mid" << (i % 2 == 0 ? "\r\n" : "\n") << (i == 10 ? "\r" : "");
    writeStore ("recently_played.txt", text);

    catalogue->readRecentlyPlayed();
    // Reading keeps all 60 lines, beyond the limit of 50; only the next addition trims the list.
    ASSERT_EQ (catalogue->recentlyPlayed.size(), 60u);
    EXPECT_EQ (catalogue->recentlyPlayed[59], "/m/59.mid");

    // /m/30.mid is already in the list, so it moves to the front. The rest are cut to 50 in their
    // old order, starting at /m/0.mid.
    catalogue->addToRecentlyPlayed ("/m/30.mid");
    ASSERT_EQ (catalogue->recentlyPlayed.size(), 50u);
    EXPECT_EQ (catalogue->recentlyPlayed[0], "/m/30.mid");
    EXPECT_EQ (catalogue->recentlyPlayed[1], "/m/0.mid");
    EXPECT_EQ (StoreFiles::readLines (store ("recently_played.txt")).size(), 51);
}

//==============================================================================
TEST_F (CatalogueStores, ReadingUIState)
{
    // readUIState sets selectedLibraryIndex and the pending path and filters on the catalogue. It
    // returns the search text and sort option as StoredControls, with a has-flag for each.
    struct Case
    {
        const char* name;
        const char* json;
        std::function<void (const Catalogue&, const StoredControls&)> check;
    };
    // The key filter "C Major (12)" loses its count on reading as well as on writing. The index 99
    // is taken without a range check.
    const Case cases[] = {
        { "every member", R"j({"selectedLibraryIndex": 99, "selectedFilePath": "/m/a.mid", "searchText": "bass", "tagFilter": "Deep House", "keyFilter": "C Major (12)", "sortOption": 2})j", [] (const Catalogue& c, const StoredControls& s)
          {
              EXPECT_EQ (c.selectedLibraryIndex, 99);
              EXPECT_EQ (c.pendingSelectedPath, "/m/a.mid");
              EXPECT_EQ (c.pendingTagFilter, "Deep House");
              EXPECT_EQ (c.pendingKeyFilter, "C Major");
              EXPECT_TRUE (s.hasSearchText);
              EXPECT_EQ (s.searchText, "bass");
              EXPECT_TRUE (s.hasSortOption);
              EXPECT_EQ (s.sortOption, 2);
          } },
        { "an empty selected path still replaces the player's", R"j({"selectedFilePath": ""})j", [] (const Catalogue& c, const StoredControls& s)
          {
              EXPECT_EQ (c.pendingSelectedPath, "");
              EXPECT_EQ (c.selectedLibraryIndex, 0);
              EXPECT_FALSE (s.hasSearchText);
              EXPECT_FALSE (s.hasSortOption);
          } },
        { "sort option 0 or less selects nothing", R"j({"sortOption": -3})j", [] (const Catalogue&, const StoredControls& s)
          { EXPECT_FALSE (s.hasSortOption); } },
        { "a huge index is taken as an integer", R"j({"selectedLibraryIndex": 12345678901})j", [] (const Catalogue& c, const StoredControls&)
          { EXPECT_EQ (c.selectedLibraryIndex, (int) 12345678901LL); } },
        { "wrong kinds convert as JUCE converts them", R"j({"selectedLibraryIndex": "5", "searchText": 7, "sortOption": true})j", [] (const Catalogue& c, const StoredControls& s)
          {
              EXPECT_EQ (c.selectedLibraryIndex, 5);
              EXPECT_EQ (s.searchText, "7");
              EXPECT_EQ (s.sortOption, 1);
          } },
        { "malformed", R"j({"selectedLibraryIndex": 4,)j", [] (const Catalogue& c, const StoredControls&)
          { EXPECT_EQ (c.selectedLibraryIndex, 0); } },
        { "a root array", R"j([{"selectedLibraryIndex": 4}])j", [] (const Catalogue& c, const StoredControls&)
          { EXPECT_EQ (c.selectedLibraryIndex, 0); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeCatalogue();
        // Stands in for the path the player set before reading. Cases whose JSON has no
        // selectedFilePath must leave it untouched.
        catalogue->pendingSelectedPath = "/from/player.mid";
        writeStore ("uistate.json", c.json);
        const auto controls = catalogue->readUIState();
        // Both branches run the case's own check. Only the branch without a stored path also
        // asserts that the player's path survived.
        if (juce::String (c.json).contains ("selectedFilePath"))
            c.check (*catalogue, controls);
        else
        {
            c.check (*catalogue, controls);
            EXPECT_EQ (catalogue->pendingSelectedPath, "/from/player.mid");
        }
    }
}

TEST_F (CatalogueStores, LoadingLibrariesAndCacheFollowsEveryReadRule)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 3);
    ASSERT_TRUE (MidiFixture::writeMelody (pack.getChildFile ("Bass_Am_120.mid"), { 57 }));
    const auto dir = pack.getFullPathName();
    // $DIR is replaced by the pack's path before writing. The bare 7 checks that non-objects are
    // skipped, and the "Off" entry checks that a missing enabled reads false.
    const auto librariesJson = R"j({"libraries": [{"name": "Pack", "path": "$DIR", "enabled": true}, 7, {"name": "Off", "path": "/nowhere"}], "selectedFilePath": "$DIR/Loop001.mid"})j";

    struct Case
    {
        const char* name;
        const char* libraries;
        const char* cache;
        std::function<void (const Catalogue&)> check;
    };
    // For analysed records the stored tags are kept, with entries that are not strings dropped.
    // For a record that is not analysed, or whose tags are not an array, the tags are rebuilt from
    // the file name. Only records that are not analysed join analysisQueue: 1 of 3 here.
    const Case cases[] = {
        { "a record without bpm, instrument and mood; stored tags only for analysed records", librariesJson,
          R"j({"files": [{"fullPath": "$DIR/Loop000.mid", "fileName": "Loop000.mid", "libraryName": "Pack", "analyzed": true, "tags": ["Loop", 7, "Chords", "C Major"]},
                        {"fullPath": "$DIR/Loop001.mid", "fileName": "Loop001.mid", "libraryName": "Pack", "analyzed": false, "tags": ["Gone"]},
                        {"fullPath": "$DIR/Loop002.mid", "fileName": "Loop002.mid", "libraryName": "Pack", "analyzed": true, "tags": "Gone"}]})j",
          [] (const Catalogue& c)
          {
              ASSERT_EQ (c.allFiles.size(), 3u);
              auto& r = c.allFiles[0];
              EXPECT_EQ (r.bpm, 0.0);
              EXPECT_EQ (r.instrument, "");
              EXPECT_EQ (r.mood, "");
              EXPECT_EQ (r.key, "");
              EXPECT_TRUE (r.analyzed);
              EXPECT_EQ (r.tags, (juce::StringArray { "Loop", "Chords", "C Major" }));
              EXPECT_EQ (c.allFiles[1].tags, extractTagsFromFilename ("Loop001.mid"));
              EXPECT_EQ (c.allFiles[2].tags, extractTagsFromFilename ("Loop002.mid"));
              EXPECT_EQ (c.analysisQueue.size(), 1u);
              EXPECT_FALSE (c.isScanning);
          } },
        { "a \"---\" key is read from the name again, an analysed key stays", librariesJson,
          R"j({"files": [{"fullPath": "$DIR/Bass_Am_120.mid", "fileName": "Bass_Am_120.mid", "key": "---", "libraryName": "Pack"},
                        {"fullPath": "$DIR/Bass_Am_120.mid", "fileName": "Bass_Am_120.mid", "key": "D Dorian (Maj 2nd)", "libraryName": "Pack", "bpm": 97.5, "fileSize": 12345678901}],
              "cacheVersion": 1})j",
          [] (const Catalogue& c)
          {
              ASSERT_EQ (c.allFiles.size(), 2u);
              EXPECT_EQ (c.allFiles[0].key, "A Minor");
              EXPECT_EQ (c.allFiles[1].key, "D Dorian (Maj 2nd)");
              EXPECT_EQ (c.allFiles[1].bpm, 97.5);
              EXPECT_EQ (c.allFiles[1].fileSize, 12345678901);
              EXPECT_TRUE (c.allFiles[1].tags.contains ("120 BPM"));
              EXPECT_EQ (c.analysisQueue.size(), 2u);
              EXPECT_EQ (c.libraries[0].fileCount, 2);
          } },
        { "records of missing files, folders and non-objects are dropped", librariesJson, R"j({"files": [3, "x", {"fullPath": "$DIR/missing.mid"}, {"fullPath": "$DIR"}, {"fullPath": "Loop000.mid"}, {"fullPath": "$DIR/Loop002.mid", "libraryName": "Pack"}]})j", [] (const Catalogue& c)
          {
              ASSERT_EQ (c.allFiles.size(), 1u);
              EXPECT_EQ (c.allFiles[0].fileName, "");
              EXPECT_EQ (c.libraries[0].fileCount, 1);
          } },
        { "libraries: non-objects skipped, enabled absent reads false, selected path pending", librariesJson, R"j({"files": []})j", [dir] (const Catalogue& c)
          {
              ASSERT_EQ (c.libraries.size(), 2u);
              EXPECT_TRUE (c.libraries[0].enabled);
              EXPECT_FALSE (c.libraries[1].enabled);
              EXPECT_EQ (c.pendingSelectedPath, dir + "/Loop001.mid");
          } },
        { "no cache: every enabled library is queued and the first walk starts", librariesJson, nullptr, [] (const Catalogue& c)
          {
              EXPECT_TRUE (c.isScanning);
              EXPECT_EQ (c.scanningLibraryIndex, 0u);
              EXPECT_TRUE (c.libraries[0].scanning);
              EXPECT_TRUE (c.scanQueue.empty());
          } },
        { "a malformed cache reads as none", librariesJson, R"j({"files": [{"fullPath": "$DIR/Loop000.mid"})j", [] (const Catalogue& c)
          {
              EXPECT_TRUE (c.allFiles.empty());
              EXPECT_TRUE (c.isScanning);
          } },
        { "a cache of the wrong shape reads as none", librariesJson, R"j({"files": {"fullPath": "$DIR/Loop000.mid"}})j", [] (const Catalogue& c)
          { EXPECT_TRUE (c.allFiles.empty()); } },
        { "without libraries.json nothing is read, not even the cache", nullptr, R"j({"files": [{"fullPath": "$DIR/Loop000.mid"}]})j", [] (const Catalogue& c)
          {
              EXPECT_TRUE (c.libraries.empty());
              EXPECT_TRUE (c.allFiles.empty());
              EXPECT_FALSE (c.isScanning);
          } },
        { "libraries not an array", R"j({"libraries": {"name": "x"}})j", R"j({"files": [{"fullPath": "$DIR/Loop000.mid"}]})j", [] (const Catalogue& c)
          { EXPECT_TRUE (c.allFiles.empty()); } },
        { "a root array", R"j([{"libraries": []}])j", nullptr, [] (const Catalogue& c)
          { EXPECT_TRUE (c.libraries.empty()); } },
        { "a truncated store", R"j({"libraries": [{"name": "Pack", "pa)j", nullptr, [] (const Catalogue& c)
          { EXPECT_TRUE (c.libraries.empty()); } },
        { "nesting far deeper than any store", "DEEP", nullptr, [] (const Catalogue& c)
          { EXPECT_TRUE (c.libraries.empty()); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeCatalogue();
        store ("libraries.json").deleteFile();
        store ("filecache.json").deleteFile();

        if (c.libraries != nullptr)
        {
            juce::String text (c.libraries);
            if (text == "DEEP")
                text = juce::String::repeatedString ("[", 1000000);
            writeStore ("libraries.json", text.replace ("$DIR", dir));
        }
        if (c.cache != nullptr)
            writeStore ("filecache.json", juce::String (c.cache).replace ("$DIR", dir));

        host.calls.clear();
        catalogue->loadLibraries();
        c.check (*catalogue);
        // Whenever libraries were read, the last thing the host was asked to do is
        // repaintLibraries.
        if (! catalogue->libraries.empty())
        {
            ASSERT_FALSE (host.calls.empty());
            EXPECT_EQ (host.calls.back(), "repaintLibraries");
        }
    }
}

// When a store exists but could not be read, the next save first copies its exact bytes to
// name.bak. When libraries.json is malformed or missing, the cache goes unread as well and is
// copied too. Stores that were read leave no copy.
TEST_F (CatalogueStores, StoresThatCouldNotBeReadAreCopiedBeforeTheyAreReplaced)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 2);
    const auto goodLibraries = "{\"libraries\": [{\"name\": \"Pack\", \"path\": \"" + pack.getFullPathName() + "\", \"enabled\": true}]}";
    const auto goodCache = "{\"files\": [{\"fullPath\": \"" + pack.getChildFile ("Loop000.mid").getFullPathName() + "\", \"analyzed\": true}]}";
    const juce::String broken = "{\"libraries\": [{\"name\": ";

    struct Case
    {
        const char* name;
        juce::String libraries, cache;
        bool librariesKept, cacheKept;
    };
    const Case cases[] = {
        { "libraries.json malformed: the cache goes unread too", broken, goodCache, true, true },
        { "libraries.json missing: the unread cache", {}, goodCache, false, true },
        { "the cache malformed", goodLibraries, broken, false, true },
        { "both read", goodLibraries, goodCache, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeCatalogue();
        for (auto* name : { "libraries.json", "filecache.json", "libraries.json.bak", "filecache.json.bak" })
            store (name).deleteFile();
        if (c.libraries.isNotEmpty())
            writeStore ("libraries.json", c.libraries);
        // The cache is written in every case, so a missing libraries.json still leaves a cache
        // that went unread.
        writeStore ("filecache.json", c.cache);

        catalogue->loadLibraries();
        walkToEnd();
        // The libraries are replaced so that both saves really write over the old stores.
        catalogue->libraries = { { "Other", "/elsewhere", true, 0, false } };
        ASSERT_TRUE (catalogue->saveLibraries());
        ASSERT_TRUE (catalogue->saveFileCache());

        EXPECT_EQ (store ("libraries.json.bak").existsAsFile(), c.librariesKept);
        if (c.librariesKept)
        {
            EXPECT_EQ (store ("libraries.json.bak").loadFileAsString(), c.libraries);
        }
        EXPECT_EQ (store ("filecache.json.bak").existsAsFile(), c.cacheKept);
        if (c.cacheKept)
        {
            EXPECT_EQ (store ("filecache.json.bak").loadFileAsString(), c.cache);
        }
    }
}

TEST_F (CatalogueStores, LibrariesOfTheSameNameEachCountTheirOwnRecords)
{
    // The two folders share their last component, so the libraries share a name. Each fileCount
    // must come from its own records and not from a match by name.
    addLibraries ({ { "One/MIDI", 2, "A" }, { "Two/MIDI", 3, "B" } });
    walkToEnd();
    ASSERT_TRUE (catalogue->saveFileCache());
    ASSERT_TRUE (catalogue->saveLibraries());

    makeCatalogue();
    catalogue->loadLibraries();
    ASSERT_EQ (catalogue->libraries.size(), 2u);
    EXPECT_EQ (catalogue->libraries[0].fileCount, 2);
    EXPECT_EQ (catalogue->libraries[1].fileCount, 3);
    // After the reload all five records wait for analysis, since none was analysed before saving.
    EXPECT_EQ (catalogue->analysisQueue.size(), 5u);
}

// A folder standing at a store's name reads as no store. Writing there fails and leaves the folder
// as it is, and no file is created in the store folder, not even a temporary one.
TEST_F (CatalogueStores, FoldersWhereStoresShouldBeAreIgnoredAndNeverReplaced)
{
    for (auto* name : { "libraries.json", "filecache.json", "uistate.json", "favorites.txt", "recently_played.txt" })
        ASSERT_TRUE (store (name).createDirectory());

    catalogue->readUIState();
    catalogue->loadLibraries();
    catalogue->readFavorites();
    catalogue->readRecentlyPlayed();
    EXPECT_TRUE (catalogue->libraries.empty());

    catalogue->libraries = { { "Pack", "/m", true, 0, false } };
    EXPECT_FALSE (catalogue->saveLibraries());
    EXPECT_FALSE (catalogue->saveFileCache());
    EXPECT_FALSE (catalogue->saveUIState ({}));
    EXPECT_FALSE (catalogue->saveFavorites());
    catalogue->addToRecentlyPlayed ("/m/a.mid");
    // The recently played list still changes in memory even though its store cannot be written.
    EXPECT_EQ (catalogue->recentlyPlayed.size(), 1u);

    for (auto* name : { "libraries.json", "filecache.json", "uistate.json", "favorites.txt", "recently_played.txt" })
        EXPECT_TRUE (store (name).isDirectory()) << name;
    EXPECT_EQ (home.storeFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
}

// With the store folder read-only, the write fails, but the old store keeps its bytes and the
// in-memory libraries keep the addition. Exactly one file remains, so the attempt left no
// temporary file behind.
TEST_F (CatalogueStores, AFailedWriteKeepsTheOldStoreAndLeavesNoTemporaryFile)
{
    catalogue->libraries = { { "Pack", "/m", true, 0, false } };
    ASSERT_TRUE (catalogue->saveLibraries());
    const auto before = bytesOf (store ("libraries.json"));

    ASSERT_TRUE (home.storeFolder().setReadOnly (true));
    catalogue->libraries.push_back ({ "More", "/n", true, 0, false });
    {
        // The failing save runs only inside this scope.
        ActingAsUser user;
        EXPECT_FALSE (catalogue->saveLibraries());
    }
    home.storeFolder().setReadOnly (false);

    EXPECT_EQ (bytesOf (store ("libraries.json")), before);
    EXPECT_EQ (catalogue->libraries.size(), 2u);
    EXPECT_EQ (home.storeFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

// Saves a walked and fully analysed library, then checks that a fresh catalogue loads the same
// records, durations and stars. The library's name comes from its folder, and no walk restarts
// because the stored walk is finished.
TEST_F (CatalogueStores, SavedCatalogueLoadsBackUnchanged)
{
    auto pack = folder (juce::String::fromUTF8 ("Caf\xc3\xa9 Pack"));
    writeMidiFiles (pack, 3);
    catalogue->addLibraryFolder (pack);
    walkToEnd();
    // Analyses every record so that the reload's analyzed flags can be checked as true.
    while (! catalogue->analysisQueue.empty())
        catalogue->analysisStep();
    catalogue->allFiles[1].favorite = true;
    ASSERT_TRUE (catalogue->saveFavorites());
    // The walk's records on disk first: until then the list names the walk unfinished.
    catalogue->waitForStoreWrites();
    ASSERT_TRUE (catalogue->saveLibraries());
    const auto saved = catalogue->allFiles;

    makeCatalogue();
    catalogue->loadLibraries();
    catalogue->readFavorites();
    ASSERT_EQ (catalogue->allFiles.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
    {
        EXPECT_EQ (catalogue->allFiles[i].fullPath, saved[i].fullPath);
        EXPECT_EQ (catalogue->allFiles[i].duration, saved[i].duration);
        EXPECT_EQ (catalogue->allFiles[i].favorite, saved[i].favorite);
        EXPECT_TRUE (catalogue->allFiles[i].analyzed);
    }
    EXPECT_EQ (catalogue->libraries[0].name, pack.getFileName());
    EXPECT_FALSE (catalogue->isScanning);
}
} // namespace corvanta::test
