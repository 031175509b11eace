/*
 * Checks that note analysis fails without side effects. Each bad input must still come back as
 * analysed, with only the analysed flag and the file size changed: unusable paths, unreadable or
 * malformed MIDI, and files past the size or event bounds. Absent paths and a raised stop flag
 * must leave the record untouched. Each case starts from the record a library walk would leave,
 * runs corvanta::analyzeFile with a private log stream, and compares the result field by field
 * against that starting copy. The bound tests also check that the preview reader and
 * midiFileReader refuse the same files, and that a size refusal happens before the file's bytes
 * are read.
 */
#include "StderrCapture.h"

#include "analysis/MidiFileReader.h"
#include "analysis/NoteAnalysis.h"
#include "analysis/PreviewSequence.h"
#include "fixtures/MidiFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using corvanta::MIDIFileInfo;
using corvanta::test::MidiFixture;

namespace
{
class NoteAnalysisFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile gives each run a fresh folder name, so leftovers from an earlier
        // run cannot collide with this one; TearDown removes the whole folder again.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("corvanta-analysis-failure", "");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // A record as the walk leaves it: what the name gave, with a marker file size.
    static MIDIFileInfo walkedRecord (const juce::String& path)
    {
        MIDIFileInfo record;
        // Only absolute paths are split into a file name; a relative or empty path is kept whole
        // as the name, as the relative-path and empty-path cases pass it in.
        record.fileName = juce::File::isAbsolutePath (path) ? juce::File (path).getFileName() : path;
        record.fullPath = path;
        record.key = "D Minor";
        record.libraryName = "Packs";
        // 777 is a marker: when a case does not write the size, the test expects exactly this
        // value back, so any overwrite of fileSize shows.
        record.fileSize = 777;
        record.tags = { "D Minor", "Bassline" };
        return record;
    }

    // Compares every field the analysis could set against the copy taken before it ran; only
    // analyzed (which must be true) and fileSize (which must equal size) may differ.
    static void expectOnlyAnalysedAndSize (const MIDIFileInfo& after, const MIDIFileInfo& before, juce::int64 size)
    {
        EXPECT_TRUE (after.analyzed);
        EXPECT_EQ (after.fileSize, size);
        EXPECT_EQ (after.key, before.key);
        EXPECT_EQ (after.relativeKey, before.relativeKey);
        EXPECT_EQ (after.bpm, before.bpm);
        EXPECT_EQ (after.duration, before.duration);
        EXPECT_EQ (after.durationBeats, before.durationBeats);
        EXPECT_EQ (after.instrument, before.instrument);
        EXPECT_EQ (after.mood, before.mood);
        EXPECT_EQ (after.tags, before.tags);
        EXPECT_EQ (after.containsChords, before.containsChords);
        EXPECT_EQ (after.containsSingleNotes, before.containsSingleNotes);
        EXPECT_EQ (after.libraryName, before.libraryName);
    }

    juce::File folder;
};

// One bad input: makePath builds it inside the test folder and returns the path to analyse.
// sizeWritten says whether the record's size should become the path's on-disk size rather than
// keep the walk's marker.
struct FailureCase
{
    const char* name;
    std::function<juce::String (const juce::File& folder)> makePath; // empty text: skip the case
    bool sizeWritten;
};

juce::String writeFile (const juce::File& file, const void* data, size_t size)
{
    // On a failed write the returned path points nowhere, so analysis would report the file absent
    // and the case's analysed expectation fails visibly.
    return corvanta::test::writeBytes (file, data, size) ? file.getFullPathName() : juce::String ("/nonexistent");
}

juce::MemoryBlock validSong()
{
    MidiFixture midi;
    // One track at 500000 µs per quarter (120 BPM) holding two notes, 60 then 64, played one after
    // the other.
    midi.track (0).tempo (0, 500000).note (1, 60, 100, 0, 480).note (1, 64, 100, 480, 480);
    return midi.toBytes();
}

// Each lambda gets the test folder; cases that need nothing on disk return a fixed path. "."
// stands in for the empty path because an empty return already means skip.
const FailureCase failureCases[] = {
    { "empty path", [] (const juce::File&)
      { return juce::String ("."); },
      false },
    { "relative path", [] (const juce::File&)
      { return juce::String ("song.mid"); },
      false },
    { "directory", [] (const juce::File& f)
      {
          // A directory named like a MIDI file, so the extension alone does not rule it out; only
          // its type does.
          f.getChildFile ("folder.mid").createDirectory();
          return f.getChildFile ("folder.mid").getFullPathName();
      },
      false },
    { "unreadable file", [] (const juce::File& f) -> juce::String
      {
          if (::geteuid() == 0)
              return {}; // root reads it anyway
          const auto bytes = validSong();
          const auto path = writeFile (f.getChildFile ("locked.mid"), bytes.getData(), bytes.getSize());
          ::chmod (path.toRawUTF8(), 0);
          return path;
      },
      true },
    { "named pipe", [] (const juce::File& f)
      {
          const auto pipe = f.getChildFile ("pipe.mid");
          // If mkfifo fails, the empty string skips the case.
          return ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600) == 0 ? pipe.getFullPathName() : juce::String();
      },
      true },
    { "not a MIDI file", [] (const juce::File& f)
      {
          const char text[] = "RIFF this is a wave file, not MIDI";
          // sizeof includes the terminating zero, so the file holds the text plus one zero byte.
          return writeFile (f.getChildFile ("text.mid"), text, sizeof (text));
      },
      true },
    { "empty file", [] (const juce::File& f)
      { return writeFile (f.getChildFile ("zero.mid"), "", 0); },
      true },
    { "truncated file", [] (const juce::File& f)
      {
          const auto bytes = validSong();
          // Dropping the last 5 bytes cuts the tail off the song's only track chunk while its
          // header stays whole.
          return writeFile (f.getChildFile ("cut.mid"), bytes.getData(), bytes.getSize() - 5);
      },
      true },
    { "huge declared chunk length", [] (const juce::File& f)
      {
          const unsigned char bytes[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 1, 0xe0, 'M', 'T', 'r', 'k', 0xff, 0xff, 0xff, 0xf0, 0, 0x90, 60, 100 };
          return writeFile (f.getChildFile ("huge.mid"), bytes, sizeof (bytes));
      },
      true },
    { "SMPTE timing without subframes", [] (const juce::File& f)
      {
          MidiFixture midi;
          // Zero subframes per frame gives 25 × 0 = 0 ticks a second, a zero divisor the analysis
          // has to get through and still report analysed.
          midi.setSmpteTimeFormat (25, 0);
          midi.track (0).note (1, 60, 100, 0, 10);
          const auto bytes = midi.toBytes();
          return writeFile (f.getChildFile ("smpte.mid"), bytes.getData(), bytes.getSize());
      },
      true },
};

TEST_F (NoteAnalysisFailure, EachFailureLeavesOnlyTheFieldsItReached)
{
    // All cases run in one test, and SCOPED_TRACE makes any failure name its case.
    for (const auto& c : failureCases)
    {
        SCOPED_TRACE (c.name);
        auto path = c.makePath (folder);
        // The unreadable file under root and a FIFO that could not be made are skipped here.
        if (path.isEmpty())
            continue;
        // Turns the sentinel back into the real empty path before building the record.
        if (path == ".")
            path = {};

        const auto before = walkedRecord (path);
        auto record = before;
        std::ostringstream log;
        // Every case here must return analysed and write nothing to the log.
        EXPECT_EQ (corvanta::analyzeFile (record, log), corvanta::AnalysisResult::analysed);

        // The path cases (empty, relative, directory) keep the marker 777; the rest expect the
        // file's size on disk, e.g. 0 for the empty file.
        const auto size = c.sizeWritten ? juce::File (path).getSize() : before.fileSize;
        expectOnlyAnalysedAndSize (record, before, size);
        EXPECT_EQ (log.str(), "");
    }
}

// Nothing at the path: the file may be back at the next start, so the record is left exactly
// as it was, unanalysed. Unlike a file that is there and cannot be read (above).
TEST_F (NoteAnalysisFailure, AnAbsentFileLeavesTheRecordUnanalysed)
{
    const auto song = validSong();
    const auto present = writeFile (folder.getChildFile ("song.mid"), song.getData(), song.getSize());
    // Each path names nothing that exists, each in a different way; the expected result is
    // fileAbsent rather than analysed.
    const struct
    {
        const char* name;
        juce::String path;
    } cases[] = {
        { "missing file", folder.getChildFile ("gone.mid").getFullPathName() },
        { "missing folder", folder.getChildFile ("gone").getChildFile ("song.mid").getFullPathName() },
        { "a file taken for a folder", present + "/song.mid" },
        { "broken symbolic link", [this]
          {
              const auto link = folder.getChildFile ("link.mid");
              // The link exists but its target does not, so the path resolves to nothing; if
              // symlink fails, the empty path trips the ASSERT below.
              return ::symlink ("/nonexistent/target.mid", link.getFullPathName().toRawUTF8()) == 0 ? link.getFullPathName() : juce::String();
          }() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.path.isNotEmpty());
        const auto before = walkedRecord (c.path);
        auto record = before;
        std::ostringstream log;
        EXPECT_EQ (corvanta::analyzeFile (record, log), corvanta::AnalysisResult::fileAbsent);

        EXPECT_FALSE (record.analyzed);
        EXPECT_EQ (record.fileSize, before.fileSize);
        EXPECT_EQ (record.key, before.key);
        EXPECT_EQ (record.tags, before.tags);
        EXPECT_EQ (log.str(), "");
    }
}

// A worker's analysis abandoned at quit: given up before any line, nothing marked analysed.
TEST_F (NoteAnalysisFailure, AStoppedAnalysisLeavesTheRecordUnanalysed)
{
    const auto song = validSong();
    const auto path = writeFile (folder.getChildFile ("song.mid"), song.getData(), song.getSize());
    auto record = walkedRecord (path);
    // The flag is already set when the call starts, so the analysis gives up before it writes
    // anything.
    const std::atomic<bool> stop { true };
    std::ostringstream log;

    EXPECT_EQ (corvanta::analyzeFile (record, log, &stop), corvanta::AnalysisResult::stopped);
    EXPECT_FALSE (record.analyzed);
    EXPECT_EQ (log.str(), "");

    const std::atomic<bool> goOn { false };
    // The same record, untouched by the stopped run, analyses normally once the flag is clear; its
    // notes 60 and 64 give C Major Pent.
    EXPECT_EQ (corvanta::analyzeFile (record, log, &goOn), corvanta::AnalysisResult::analysed);
    EXPECT_TRUE (record.analyzed);
    EXPECT_EQ (record.key, "C Major Pent");
}

TEST_F (NoteAnalysisFailure, ThousandsOfTracksAreRead)
{
    MidiFixture midi;
    // Track t carries tempo 400000 + t and one note of pitch 60 + t % 12 starting at tick t, so
    // all twelve pitch classes appear and the onsets sit one tick apart.
    for (int t = 0; t < 3000; ++t)
        midi.track (t).tempo (0, 400000 + t).note (1, 60 + t % 12, 100, t, 10);

    const auto file = folder.getChildFile ("tracks.mid");
    ASSERT_TRUE (midi.writeTo (file));
    auto record = walkedRecord (file.getFullPathName());
    std::ostringstream log;
    corvanta::analyzeFile (record, log);

    EXPECT_EQ (record.key, "C Chromatic");
    // The last track's tempo decides: track 2999 has 402999 µs per quarter, so 60 / 0.402999 ≈
    // 148.9 BPM.
    EXPECT_NEAR (record.bpm, 60.0 / 0.402999, 1e-9);
    EXPECT_TRUE (record.containsChords);
}

// Two-byte events under running status: delta 0, then one controller data pair.
juce::MemoryBlock denseFile (int events)
{
    juce::MemoryOutputStream track;
    track.writeByte (0);
    // 0xb0 is a controller status on the first channel; the later events omit it and reuse it as
    // running status.
    track.writeByte ((char) 0xb0);
    track.writeByte (1);
    track.writeByte (0);
    // Each later event is delta 0 plus one data pair, so denseFile (3) writes 4 + 3 + 3 = 10 track
    // bytes holding three events.
    for (int i = 1; i < events; ++i)
    {
        track.writeByte (0);
        track.writeByte (1);
        track.writeByte (0);
    }
    return corvanta::test::singleTrackFile (track.getMemoryBlock());
}

// A valid song at the start, then a hole up to the given size: no disk is used.
bool writeSparse (const juce::File& file, juce::int64 size)
{
    const auto song = validSong();
    // Truncating to a larger size extends the file with zeros that file systems with holes do not
    // store, so even the 6 GB case uses almost no disk.
    return corvanta::test::writeBytes (file, song.getData(), song.getSize())
           && ::truncate (file.getFullPathName().toRawUTF8(), (off_t) size) == 0;
}

// The bytes this process has read through read() and its kin so far.
juce::int64 bytesReadByThisProcess()
{
    // On Linux, rchar in /proc/self/io counts every byte this process got through read-family
    // calls, page-cache hits included.
    const auto io = juce::File ("/proc/self/io").loadFileAsString();
    return io.fromFirstOccurrenceOf ("rchar:", false, false).trim().getLargeIntValue();
}

struct RefusedCase
{
    const char* name;
    std::function<bool (const juce::File&)> write;
    const char* reason;
    bool refusedBeforeReading;
};

// refusedBeforeReading marks the cases whose size alone passes maxFileBytes; the event count is
// known only by parsing, so the dense case has to be read first.
const RefusedCase refusedCases[] = {
    { "dense.mid", [] (const juce::File& f)
      {
          // Ten events past the bound, three bytes each, trips the event limit while keeping the
          // file small.
          const auto data = denseFile (corvanta::midiFileReader::maxEvents + 10);
          return corvanta::test::writeBytes (f, data.getData(), data.getSize());
      },
      "more than 4000000 events",
      false },
    { "just over 200 MB.mid", [] (const juce::File& f)
      { return writeSparse (f, (juce::int64) corvanta::midiFileReader::maxFileBytes + 1); },
      "more than 209715200 bytes",
      true },
    { "sparse 6 GB.mid", [] (const juce::File& f)
      { return writeSparse (f, (juce::int64) 6 << 30); },
      "more than 209715200 bytes",
      true },
};

TEST_F (NoteAnalysisFailure, FilesOverTheBoundsAreRefusedWithTheirLine)
{
    for (const auto& c : refusedCases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (c.write (file));

        auto record = walkedRecord (file.getFullPathName());
        const auto before = record;
        std::ostringstream log;
        // Sampled right around the call, so the difference is the analysis's own reading; under 1
        // MiB means the file body was never loaded.
        const auto readBefore = bytesReadByThisProcess();
        corvanta::analyzeFile (record, log);
        if (c.refusedBeforeReading)
            EXPECT_LT (bytesReadByThisProcess() - readBefore, 1 << 20);
        expectOnlyAnalysedAndSize (record, before, file.getSize());
        // The analysis log names the file by its name alone and gives the bound it crossed.
        EXPECT_EQ (log.str(), std::string ("[ANALYSIS DEBUG] File: ") + c.name + " not read: " + c.reason + "\n");

        // The preview of the same file is the empty one a file that does not parse gives.
        corvanta::test::StderrCapture previewLog;
        const auto preview = corvanta::readPreviewSequence (file);
        // A refused file still yields a preview: no events, one second long, 120 BPM, with the
        // same reason on stderr but naming the full path.
        ASSERT_TRUE (preview.has_value());
        EXPECT_EQ (preview->sequence.getNumEvents(), 0);
        EXPECT_DOUBLE_EQ (preview->lengthSeconds, 1.0);
        EXPECT_DOUBLE_EQ (preview->bpm, 120.0);
        EXPECT_EQ (previewLog.text(), "[PREVIEW DEBUG] File: " + file.getFullPathName().toStdString() + " not read: " + c.reason + "\n");

        juce::MidiFile quantiseRead;
        // The juce::MidiFile overload reports the same refusal as false.
        EXPECT_FALSE (corvanta::midiFileReader::readFile (file, quantiseRead));
        file.deleteFile();
    }
}

TEST_F (NoteAnalysisFailure, AFileOfExactlyTheSizeBoundIsReadAndOneByteMoreIsRefused)
{
    // The song, then a chunk of no known type up to the bound, skipped as JUCE skips one; its
    // zeros are a hole, though reading the file still reads all of them.
    constexpr auto bound = corvanta::midiFileReader::maxFileBytes;
    auto song = validSong();
    // Byte 11 is the low byte of the header's track count in the standard MIDI file layout, so one
    // track becomes two and the chunk appended after the song is counted.
    static_cast<juce::uint8*> (song.getData())[11] += 1; // one more chunk than the song's tracks
    juce::MemoryOutputStream head;
    head << song;
    head.write ("XJnk", 4);
    // The 8 bytes are the chunk's ID and length fields, so song + 8 + length adds up to exactly
    // the bound.
    head.writeIntBigEndian ((int) (bound - song.getSize() - 8));
    const auto file = folder.getChildFile ("exactly 200 MB.mid");
    ASSERT_TRUE (corvanta::test::writeBytes (file, head.getData(), head.getDataSize()));
    // Extends the file with a hole to exactly maxFileBytes.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) bound), 0);

    corvanta::CompactMidiFile midi;
    EXPECT_EQ (corvanta::midiFileReader::readFile (file, midi), corvanta::midiFileReader::Outcome::read);
    // The unknown chunk is skipped, so the song's single track is all that is read.
    EXPECT_EQ (midi.getNumTracks(), 1);
    EXPECT_GT (midi.getEvents().size(), 0u);

    // One byte past the bound, and the same reader now reports tooLarge.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) bound + 1), 0);
    EXPECT_EQ (corvanta::midiFileReader::readFile (file, midi), corvanta::midiFileReader::Outcome::tooLarge);
    file.deleteFile();
}

TEST_F (NoteAnalysisFailure, AFileOfExactlyTheEventBoundIsRead)
{
    const auto data = denseFile (corvanta::midiFileReader::maxEvents);
    corvanta::CompactMidiFile midi;
    // parse takes the event limit directly; a file of exactly maxEvents events is still read in
    // full.
    EXPECT_EQ (midi.parse (static_cast<const juce::uint8*> (data.getData()), data.getSize(), corvanta::midiFileReader::maxEvents),
               corvanta::CompactMidiFile::Result::read);
    EXPECT_EQ (midi.getEvents().size(), (size_t) corvanta::midiFileReader::maxEvents);
}
} // namespace
