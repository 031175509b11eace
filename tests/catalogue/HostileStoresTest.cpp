/*
 * Runs the catalogue's start-up and save sequence against a home whose stores are first written
 * good and then, one at a time, replaced by a hostile form. It checks that the start goes on from
 * the stores that were fine, and that the hostile bytes survive in place, under a .bak name, or as
 * lines carried into the rewritten text store. writeGoodStores lays the stores down, makeHostile
 * damages one of them, and runOnce loads, checks and saves. The test body then inspects the store
 * folder. A second fixture covers catalogued files replaced by a FIFO, or named with bytes that
 * are not UTF-8.
 */
#include "CatalogueTestHost.h"
#include "UserStores.h"

#include "catalogue/StoreFiles.h"
#include "catalogue/Utf8Text.h"

#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta::test
{
namespace
{
    bool isJson (const juce::String& name) { return name.endsWith (".json"); }

    // Returns an empty string both when the read fails and when the file is empty, so callers
    // cannot tell the two apart.
    std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        if (! file.loadFileAsData (block))
            return {};
        return std::string ((const char*) block.getData(), block.getSize());
    }

    void writeBytes (const juce::File& file, const std::string& bytes)
    {
        // An ASSERT inside a void helper only returns from that helper, so callers check
        // HasFatalFailure to stop the test.
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    /** As root, hands the tree to the user "nobody", so that a test acting as that user owns
        its home like an ordinary user does. */
    void giveToOrdinaryUser (const juce::File& root)
    {
        // Only root can hand files to another user, so an ordinary run leaves ownership as it is.
        if (geteuid() != 0)
            return;
        // lchown changes a link itself rather than its target, so a link to /dev/zero is never
        // followed. Failures on the entries below the root are ignored.
        ASSERT_EQ (lchown (root.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
            (void) lchown (entry.getFile().getFullPathName().toRawUTF8(), 65534, 65534);
    }

    enum class Kind
    {
        truncated,
        wrongKinds,
        singleQuoteNesting,
        folder,
        deviceLink,
        unreadable,
        invalidUtf8,
        nulBytes
    };

    /** What becomes of a hostile store: kept byte for byte (in place or moved aside), or,
        for a text store that reads as lines, every line carried into the new store. */
    enum class Expect
    {
        kept,
        linesCarried
    };
} // namespace

/** The five stores of a user with one library of two analysed files, one of them starred,
    both recently played; then one store replaced by something hostile. */
class HostileStores : public CatalogueTest
{
protected:
    juce::File pack;
    juce::String first, second;
    // Maps each store's file name to the good bytes that userStoreBytes gives for the Pack
    // library.
    std::map<juce::String, std::string> good;

    // Deletes every store, including a folder or link left by the previous case, writes two MIDI
    // files, and writes the good bytes. This way each start begins from the same stores. Files
    // ending in .bak are not deleted here.
    void writeGoodStores()
    {
        home.storeFolder().createDirectory();
        for (auto* name : storeNames)
            store (name).deleteRecursively();
        pack = folder ("Pack");
        writeMidiFiles (pack, 2);
        first = pack.getChildFile ("Loop000.mid").getFullPathName();
        second = pack.getChildFile ("Loop001.mid").getFullPathName();

        good = userStoreBytes (pack);
        for (auto& [name, bytes] : good)
            writeBytes (store (name.toRawUTF8()), bytes);
    }

    /** The hostile form of a store whose good bytes are given. */
    std::string makeHostile (const juce::File& file, Kind kind, const std::string& goodBytes)
    {
        // The good file is removed first, so that createDirectory and symlink below do not run
        // into an existing file.
        file.deleteFile();
        std::string bytes;
        switch (kind)
        {
            case Kind::truncated:
                // Keeps the good bytes without their tail. The case table expects JSON stores to
                // be kept and text stores to have their lines carried.
                bytes = goodBytes.substr (0, goodBytes.size() - 9);
                break;
            case Kind::wrongKinds:
                // The content is well formed but the wrong shape: JSON stores get an array at the
                // top, and text stores get a JSON object instead of plain lines.
                bytes = isJson (file.getFileName()) ? "[{\"libraries\": [], \"files\": [], \"searchText\": \"x\"}]" : "{\"paths\": [1, true]}\r\n";
                break;
            case Kind::singleQuoteNesting:
                // A quote kind that JSON does not allow, followed by 300000 unclosed '['. Reading
                // this must not stop the start.
                bytes = "{\"x\": '\"', \"y\": " + std::string (300000, '[');
                break;
            case Kind::folder:
                // No bytes are returned. The final checks look at the folder and its file instead.
                EXPECT_TRUE (file.createDirectory());
                EXPECT_TRUE (file.getChildFile ("inside.txt").replaceWithText ("mine"));
                return {};
            case Kind::deviceLink:
                // The store becomes a symbolic link to /dev/zero. It is the link, not the target,
                // that must be kept.
                EXPECT_EQ (symlink ("/dev/zero", file.getFullPathName().toRawUTF8()), 0);
                return {};
            case Kind::unreadable:
                // The bytes stay good. Permissions are removed after writing, since writeBytes
                // needs them.
                bytes = goodBytes;
                break;
            case Kind::invalidUtf8:
            {
                bytes = goodBytes;
                // Puts the invalid sequence after the second letter of 'Pack' or 'bass', so the
                // damage lands inside text. If neither word is present, it goes at offset 1.
                const auto inText = bytes.find (bytes.find ("Pack") != std::string::npos ? "Pack" : "bass");
                bytes.insert (inText == std::string::npos ? 1 : inText + 2, "\xff\xc3(");
                break;
            }
            case Kind::nulBytes:
                bytes = goodBytes;
                // The explicit length of 4 keeps the embedded NULs, which the char-pointer
                // constructor would stop at.
                bytes.insert (bytes.size() / 2, std::string ("\0\0x\0", 4));
                break;
        }
        writeBytes (file, bytes);
        // The written bytes are returned so the test can later compare them with what was kept.
        return bytes;
    }

    /** One start of the program and what it saves while it runs. */
    void runOnce()
    {
        // Reads the stores in the program's start order. The favourites checks look at allFiles,
        // so favourites are read after loadLibraries has filled it.
        makeCatalogue();
        const auto controls = catalogue->readUIState();
        catalogue->loadLibraries();
        catalogue->readFavorites();
        catalogue->readRecentlyPlayed();

        // The program's state starts from the stores that were fine.
        const bool recordsRead = hostile != "libraries.json" && hostile != "filecache.json";
        if (hostile != "libraries.json")
        {
            ASSERT_EQ (catalogue->libraries.size(), 1u);
            EXPECT_EQ (catalogue->libraries[0].name, "Pack");
        }
        if (recordsRead)
        {
            ASSERT_EQ (catalogue->allFiles.size(), 2u);
            EXPECT_FALSE (catalogue->isScanning);
            EXPECT_EQ (catalogue->allFiles[1].bpm, 97.5);
        }
        if (hostile != "uistate.json")
        {
            EXPECT_EQ (controls.searchText, "bass");
        }
        if (recordsRead && hostile != "favorites.txt")
        {
            EXPECT_TRUE (catalogue->allFiles[1].favorite);
        }
        if (hostile != "recently_played.txt")
        {
            EXPECT_EQ (catalogue->recentlyPlayed.size(), 2u);
        }

        // A star click, a preview, and the saves of the editor's destruction, twice over.
        walkToEnd();
        // Saving twice in one run checks that a repeated save neither moves the hostile copy again
        // nor adds another backup.
        for (int i = 0; i < 2; ++i)
        {
            // When the list or cache was hostile, allFiles can be empty, so the star is set only
            // if a record exists.
            if (! catalogue->allFiles.empty())
                catalogue->allFiles[0].favorite = true;
            catalogue->saveFavorites();
            catalogue->addToRecentlyPlayed (first);
            catalogue->saveUIState ({ "bass", {}, {}, 1 });
            catalogue->saveFileCache();
            catalogue->saveLibraries();
        }
    }

    // Name of the store made hostile in the current case. runOnce reads it to skip the checks that
    // depend on that store.
    juce::String hostile;
};

TEST_F (HostileStores, NoneStopsTheStartAndWhatTheUserHadIsKept)
{
    struct Case
    {
        const char* name;
        Kind kind;
        Expect json, text;
    };
    // Only truncated, wrong-shaped and single-quote text stores carry their lines into the
    // rewritten store. Every other kind, and every JSON store, must be kept byte for byte.
    const Case cases[] = {
        { "truncated", Kind::truncated, Expect::kept, Expect::linesCarried },
        { "wrong kinds", Kind::wrongKinds, Expect::kept, Expect::linesCarried },
        { "single-quote nesting", Kind::singleQuoteNesting, Expect::kept, Expect::linesCarried },
        { "a folder", Kind::folder, Expect::kept, Expect::kept },
        { "a link to a device", Kind::deviceLink, Expect::kept, Expect::kept },
        { "unreadable for its user", Kind::unreadable, Expect::kept, Expect::kept },
        { "not UTF-8", Kind::invalidUtf8, Expect::kept, Expect::kept },
        { "NUL bytes", Kind::nulBytes, Expect::kept, Expect::kept },
    };

    for (auto* storeName : storeNames)
    {
        for (auto& c : cases)
        {
            hostile = storeName;
            SCOPED_TRACE (hostile + ": " + c.name);
            const auto expect = isJson (hostile) ? c.json : c.text;

            // Two starts with the same hostile store: still one copy of it, not two.
            home.storeFolder().deleteRecursively();
            std::string hostileBytes;
            // Two starts with the same damage. writeGoodStores leaves the .bak from the first
            // start in place, so the second start meets an existing backup.
            for (int start = 0; start < 2; ++start)
            {
                writeGoodStores();
                const auto file = store (storeName);
                hostileBytes = makeHostile (file, c.kind, good[hostile]);
                if (c.kind == Kind::unreadable)
                {
                    // Permissions are removed only after makeHostile has written the bytes.
                    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0), 0);
                }
                // Root reads files whatever their permission bits, so the run acts as the ordinary
                // user who now owns the tree.
                giveToOrdinaryUser (home.folder());
                {
                    ActingAsUser user;
                    runOnce();
                }
                // A fatal ASSERT inside runOnce only leaves that helper; this check ends the whole
                // test.
                if (HasFatalFailure())
                    return;
            }

            const auto file = store (storeName);
            const auto copy = store ((hostile + ".bak").toRawUTF8());
            // The copy is looked for under the .bak name first. isSymbolicLink covers a device
            // link that was moved aside. Otherwise the store was kept at its own name.
            const auto& kept = copy.existsAsFile() || juce::File (copy.getFullPathName()).isSymbolicLink() ? copy : file;
            // Restores read permission, so that bytesOf can read an unreadable store that was
            // kept.
            chmod (kept.getFullPathName().toRawUTF8(), 0644);

            if (c.kind == Kind::folder)
            {
                EXPECT_TRUE (file.isDirectory());
                EXPECT_EQ (file.getChildFile ("inside.txt").loadFileAsString(), "mine");
            }
            else if (c.kind == Kind::deviceLink)
            {
                // readlink does not NUL-terminate, so the buffer starts zeroed and one byte is
                // left free.
                char target[64] = {};
                EXPECT_GT (readlink (kept.getFullPathName().toRawUTF8(), target, sizeof (target) - 1), 0);
                EXPECT_STREQ (target, "/dev/zero");
            }
            else if (expect == Expect::kept)
                EXPECT_TRUE (bytesOf (kept) == hostileBytes) << kept.getFullPathName();
            else
            {
                // Every non-empty line of the hostile bytes must appear, in any order, among the
                // lines of the rewritten store.
                const auto now = juce::StringArray::fromLines (juce::String::fromUTF8 (bytesOf (file).data(), (int) bytesOf (file).size()));
                for (auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (hostileBytes.data(), (int) hostileBytes.size())))
                    if (line.isNotEmpty())
                    {
                        EXPECT_TRUE (now.contains (line)) << line.substring (0, 80);
                    }
            }

            // A cache that went unread because the library list did is kept as well: beside
            // it, or in place when the list could not be replaced either.
            const bool stillParses = c.kind == Kind::invalidUtf8 || c.kind == Kind::nulBytes;
            if (hostile == "libraries.json" && ! stillParses)
            {
                const auto& cache = c.kind == Kind::folder ? store ("filecache.json") : store ("filecache.json.bak");
                EXPECT_TRUE (bytesOf (cache) == good["filecache.json"]);
            }

            // Every store the program wrote is UTF-8, and nothing else piled up.
            int others = 0;
            for (const auto& entry : juce::RangedDirectoryIterator (home.storeFolder(), false, "*", juce::File::findFilesAndDirectories))
            {
                const auto name = entry.getFile().getFileName();
                if (! name.endsWith (".bak") && name != hostile)
                {
                    const auto bytes = bytesOf (entry.getFile());
                    EXPECT_TRUE (Utf8Text::isValid (bytes.data(), bytes.size())) << name;
                }
                others += name.endsWith (".bak") ? 0 : 1;
            }
            EXPECT_EQ (others, 5);
            EXPECT_LE (home.storeFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 7);
        }
    }
}
} // namespace corvanta::test

namespace corvanta::test
{
using OddFiles = CatalogueTest;

// The saved cache lists both files. After one is swapped for a FIFO, only the regular file's
// record survives loadLibraries.
TEST_F (OddFiles, ACataloguedFileReplacedByAFifoIsDroppedAtLoad)
{
    auto pack = folder ("Pack");
    writeMidiFiles (pack, 2);
    catalogue->addLibraryFolder (pack);
    walkToEnd();
    ASSERT_TRUE (catalogue->saveFileCache());

    const auto replaced = pack.getChildFile ("Loop001.mid");
    ASSERT_TRUE (replaced.deleteFile());
    ASSERT_EQ (mkfifo (replaced.getFullPathName().toRawUTF8(), 0644), 0);

    makeCatalogue();
    catalogue->loadLibraries();
    ASSERT_EQ (catalogue->allFiles.size(), 1u);
    EXPECT_EQ (catalogue->allFiles[0].fileName, "Loop000.mid");
}

TEST_F (OddFiles, ANameThatIsNotUtf8CostsNoOtherRecordAcrossARestart)
{
    auto pack = folder ("Pack");
    const juce::StringArray accented { juce::String::fromUTF8 ("Caf\xc3\xa9 Keys.mid"), juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac Bass.mid"), juce::String::fromUTF8 ("\xce\xa9mega Lead.mid") };
    for (auto& name : accented)
        ASSERT_TRUE (MidiFixture::writeMelody (pack.getChildFile (name), { 60 }));
    // The non-UTF-8 name is made by renaming a written file to a raw byte path with the C
    // library's rename.
    const auto badPath = pack.getFullPathName().toStdString() + "/Bad \xff\xfe Name.mid";
    ASSERT_TRUE (MidiFixture::writeMelody (pack.getChildFile ("bad.mid"), { 60 }));
    ASSERT_EQ (rename (pack.getChildFile ("bad.mid").getFullPathName().toRawUTF8(), badPath.c_str()), 0);

    // sort(false) sorts case-sensitively, so the comparison does not depend on record order.
    const auto namesOf = [] (const std::vector<MIDIFileInfo>& records)
    {
        juce::StringArray names;
        for (auto& record : records)
            names.add (record.fileName);
        names.sort (false);
        return names;
    };
    auto expected = accented;
    expected.sort (false);

    catalogue->addLibraryFolder (pack);
    walkToEnd();
    // The bad name is missing from the walked records. The saved cache must still be valid UTF-8.
    EXPECT_EQ (namesOf (catalogue->allFiles), expected);
    ASSERT_TRUE (catalogue->saveFileCache());
    ASSERT_TRUE (catalogue->saveLibraries());
    juce::MemoryBlock cache;
    ASSERT_TRUE (store ("filecache.json").loadFileAsData (cache));
    EXPECT_TRUE (Utf8Text::isValid ((const char*) cache.getData(), cache.getSize()));

    makeCatalogue();
    catalogue->loadLibraries();
    EXPECT_EQ (namesOf (catalogue->allFiles), expected);

    // A cache that holds the name's raw bytes, as an earlier build wrote it: the other
    // records still load, and the cache as it was is kept before it is replaced.
    const auto recordOf = [] (const std::string& path)
    { return "{\"fullPath\": \"" + path + "\", \"fileName\": \"" + path.substr (path.rfind ('/') + 1) + "\", \"libraryName\": \"Pack\", \"analyzed\": true}"; };
    // A hand-built cache with the raw-byte record first, followed by the three good records.
    std::string raw = "{\"files\": [" + recordOf (badPath);
    for (auto& name : accented)
        raw += ", " + recordOf (pack.getChildFile (name).getFullPathName().toStdString());
    raw += "]}";
    ASSERT_TRUE (store ("filecache.json").replaceWithData (raw.data(), raw.size()));

    makeCatalogue();
    catalogue->loadLibraries();
    EXPECT_EQ (namesOf (catalogue->allFiles), expected);
    ASSERT_TRUE (catalogue->saveFileCache());
    juce::MemoryBlock kept;
    // The first save after loading such a cache keeps the whole old file, byte for byte, as
    // filecache.json.bak.
    ASSERT_TRUE (store ("filecache.json.bak").loadFileAsData (kept));
    EXPECT_TRUE (std::string ((const char*) kept.getData(), kept.getSize()) == raw);
}
} // namespace corvanta::test
