#include "analysis/MidiFileReader.h"
#include "analysis/NoteAnalysis.h"
#include "analysis/PreviewSequence.h"
#include "fixtures/MidiFixture.h"
#include "fixtures/UniqueTempFolder.h"
#include "playback/QuantizeSequence.h"

#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace corvanta::test
{
// The analysis, the preview and quantise read a file's tempo by one rule: a tempo event with
// fewer than three data bytes counts for nothing (JUCE's getter would read past it).
TEST (SharedMidiReading, ATempoEventShorterThanThreeBytesCountsForNothing)
{
    ScopedTempFolder temp ("corvanta-reading");
    // One data byte, 0x20: read as three it would say at least 0x200000 us per quarter.
    const juce::uint8 shortTempo[] = { 0xff, 0x51, 0x01, 0x20 };
    MidiFixture midi;
    midi.track (0).event (juce::MidiMessage (shortTempo, (int) sizeof (shortTempo)), 0).note (1, 60, 100, 480, 480);
    const auto file = temp.folder.getChildFile ("short-tempo.mid");
    ASSERT_TRUE (midi.writeTo (file));

    // At the default 120 BPM the note starts at 0.5 s and ends at 1.0 s.
    MIDIFileInfo record;
    record.fullPath = file.getFullPathName();
    std::ostringstream log;
    analyzeFile (record, log);
    EXPECT_DOUBLE_EQ (record.bpm, 120.0);
    EXPECT_DOUBLE_EQ (record.duration, 2.0);

    const auto preview = readPreviewSequence (file);
    ASSERT_TRUE (preview.has_value());
    EXPECT_DOUBLE_EQ (preview->bpm, 120.0);
    EXPECT_NEAR (preview->lengthSeconds, 0.5, 1e-9);

    // Quantise reads the file as its handler does: ticks, with the note-offs linked.
    juce::MidiFile ticks;
    ASSERT_TRUE (midiFileReader::readFile (file, ticks, true));
    const auto quantized = quantize::quantizeForPreview (ticks, *QuantizeGrid::find (5));
    EXPECT_NEAR (quantized.unsnappedFirstNoteSeconds, 0.5, 1e-9);
    EXPECT_NEAR (quantized.lengthSeconds, 1.0, 1e-9);
}

TEST (SharedMidiReading, AFifoOrADeviceNamedLikeAMidiFileIsNeverOpened)
{
    ScopedTempFolder temp ("corvanta-reading");
    const auto pipe = temp.folder.getChildFile ("pipe.mid");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    const auto device = temp.folder.getChildFile ("zero.mid");
    ASSERT_EQ (symlink ("/dev/zero", device.getFullPathName().toRawUTF8()), 0);

    for (const auto& file : { pipe, device })
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_FALSE (midiFileReader::isRegularFile (file));
        EXPECT_FALSE (readPreviewSequence (file).has_value());

        MIDIFileInfo record;
        record.fullPath = file.getFullPathName();
        std::ostringstream log;
        analyzeFile (record, log);
        EXPECT_TRUE (record.analyzed);
    }
}
} // namespace corvanta::test
