/*
 * Tests PianoSynthesizer with a SoundFont installed on the system. The tests cover pitch at many
 * rates, the exact log lines of loading, failed loads and note events, note-off and all-notes-off
 * releases, growth of the interleaved buffer, channel routing, and finite output at extreme rates.
 * PianoRig prepares, loads and renders blocks into a reused buffer. Its CerrCapture is declared
 * before the piano, so it is built first and destroyed last and catches every line the piano
 * writes. Warning numbers, level lines and call numbers count across the process, so tests match
 * them by pattern or run in a child process.
 */
#include "playback/PianoSynthesizer.h"
#include "AudioProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace corvanta::test
{
namespace
{
    const juce::File systemSoundFont ("/usr/share/sounds/sf2/TimGM6mb.sf2");

    // A name in the temporary directory that the tests expect not to exist.
    juce::File missingFile()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-soundfont.sf2");
    }

    /** A piano loaded from the system SoundFont, prepared, rendering blocks into a buffer. */
    struct PianoRig
    {
        explicit PianoRig (double rate = 44100.0, int blockSize = 512, int channels = 2)
            : buffer (channels, blockSize)
        {
            // The piano is prepared before loading, so its log starts with the prepareToPlay
            // warning.
            piano.prepareToPlay (rate, blockSize);
            piano.loadSoundFontFrom (systemSoundFont, {});
        }

        void render (int numSamples, juce::MidiBuffer midi = {})
        {
            buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
            buffer.clear();
            piano.processBlock (buffer, midi);
        }

        /** Renders seconds of audio in blocks, the first carrying midi; returns channel 0. */
        std::vector<float> renderSeconds (double seconds, double rate, juce::MidiBuffer midi = {}, int blockSize = 512)
        {
            std::vector<float> left;
            // Whole blocks are rendered, so the result can run long. For example, 0.6 s at 44100
            // Hz asks for 26460 samples and gets 52 blocks, 26624 samples.
            const auto total = (size_t) (seconds * rate);
            while (left.size() < total)
            {
                // Only the first block carries the MIDI.
                render (blockSize, left.empty() ? midi : juce::MidiBuffer());
                left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            }
            return left;
        }

        CerrCapture log; // keeps the note lines out of the test output
        PianoSynthesizer piano;
        juce::AudioBuffer<float> buffer;
    };

    // Works on a rendered vector, starting at index from. The buffer overload is called with the
    // full namespace qualification below.
    float peakOf (const std::vector<float>& samples, size_t from = 0)
    {
        float peak = 0.0f;
        for (size_t i = from; i < samples.size(); ++i)
            peak = std::max (peak, std::abs (samples[i]));
        return peak;
    }

    int countMatching (const std::vector<std::string>& lines, const std::string& pattern)
    {
        // regex_match needs the whole line to match, not just a part of it.
        const std::regex expression (pattern);
        return (int) std::count_if (lines.begin(), lines.end(), [&] (const std::string& line)
                                    { return std::regex_match (line, expression); });
    }
} // namespace

TEST (PianoSynthesizer, NoteSixtyNineSoundsAtFourHundredFortyHertzAtEveryRate)
{
    ASSERT_TRUE (systemSoundFont.existsAsFile());

    for (double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 176400.0, 192000.0 })
    {
        PianoRig rig (rate);
        ASSERT_TRUE (rig.piano.hasSoundFont());
        const auto left = rig.renderSeconds (0.6, rate, midiOf ({ juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) }));

        EXPECT_GT (peakOf (left), 0.01f) << rate << " Hz";
        // Past the attack, where the tone is steady.
        const auto from = (size_t) (0.2 * rate);
        // At 8000 Hz the search runs over lags 5 to 80. 440 Hz falls at lag 18.18, which the
        // parabola refinement reaches.
        const double pitch = estimateFundamentalHz (left.data() + from, (int) (left.size() - from), rate, 100.0, 1500.0);
        // A 2 % tolerance allows 440 ± 8.8 Hz.
        EXPECT_NEAR (pitch, 440.0, 440.0 * 0.02) << rate << " Hz";
    }
}

TEST (PianoSynthesizer, LoadingLogsThePathThePresetCountAndTheFirstPresetName)
{
    CerrCapture log;
    PianoSynthesizer piano;
    piano.prepareToPlay (44100.0, 512);
    // The missing first file leaves no trace in the log. Only the fallback path is logged as an
    // attempt.
    piano.loadSoundFontFrom (missingFile(), systemSoundFont.getFullPathName());
    ASSERT_TRUE (piano.hasSoundFont());
    // A second prepare, now with a font loaded, logs the new output rate instead of the warning.
    piano.prepareToPlay (48000.0, 256);

    const auto lines = log.lines();
    ASSERT_EQ (lines.size(), 8u) << log.text();
    EXPECT_EQ (lines[0], "[PianoSynth] prepareToPlay called with sampleRate=44100 bufferSize=512");
    EXPECT_EQ (lines[1], "[PianoSynth] WARNING: SoundFont not loaded yet in prepareToPlay!");
    EXPECT_EQ (lines[2], "[PianoSynth] Attempting to load SoundFont: " + systemSoundFont.getFullPathName().toStdString());
    EXPECT_EQ (lines[3], "[PianoSynth] SoundFont loaded successfully!");
    EXPECT_TRUE (std::regex_match (lines[4], std::regex (R"(\[PianoSynth\] SoundFont has [1-9][0-9]* presets)"))) << lines[4];
    // The logged count must equal the synthesiser's own preset count.
    EXPECT_EQ (lines[4], "[PianoSynth] SoundFont has " + std::to_string (piano.getSoundFont()->getPresetCount()) + " presets");
    EXPECT_EQ (lines[5], "[PianoSynth] Preset 0 name: " + std::string (piano.getSoundFont()->getPresetName (0)));
    EXPECT_EQ (lines[6], "[PianoSynth] prepareToPlay called with sampleRate=48000 bufferSize=256");
    EXPECT_EQ (lines[7], "[PianoSynth] Setting TSF output to sampleRate=48000");
}

TEST (PianoSynthesizer, TheBundleCopyIsFoundNextToTheExecutable)
{
    const auto bundle = PianoSynthesizer::getBundleSoundFontFile();
    // Three parents above the file is the executable's directory, so the font sits under
    // Contents/Resources beside the binary.
    EXPECT_TRUE (bundle.getFullPathName().endsWith ("/Contents/Resources/Tovel_Piano.sf2"));
    EXPECT_EQ (bundle.getParentDirectory().getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory());

    // The load is checked only where the file has been installed.
    if (bundle.existsAsFile())
    {
        CerrCapture log;
        PianoSynthesizer piano;
        piano.loadSoundFont();
        EXPECT_TRUE (piano.hasSoundFont());
        EXPECT_NE (log.text().find ("Attempting to load SoundFont: " + bundle.getFullPathName().toStdString()), std::string::npos);
    }
}

TEST (PianoSynthesizer, MissingSoundFontLogsNothingAndStaysSilent)
{
    CerrCapture log;
    PianoSynthesizer piano;
    piano.loadSoundFontFrom (missingFile(), {});
    piano.loadSoundFontFrom (missingFile(), missingFile().getFullPathName());
    // A directory joined with a relative path is no file either, and no attempt is logged for it.
    piano.loadSoundFontFrom (juce::File::getSpecialLocation (juce::File::tempDirectory), "relative/path.sf2");
    EXPECT_FALSE (piano.hasSoundFont());
    EXPECT_EQ (log.text(), "");

    // The warning counter is shared by the whole process: one warning in every 1000 blocks,
    // numbered 1, 1001, 2001, ...
    juce::AudioBuffer<float> buffer (2, 64);
    float peak = 0.0f;
    // Any 2000 consecutive blocks hold exactly two warning numbers 1000 apart, wherever the shared
    // counter starts.
    for (int block = 0; block < 2000; ++block)
    {
        buffer.clear();
        auto midi = midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
        piano.processBlock (buffer, midi);
        peak = std::max (peak, corvanta::test::peakOf (buffer));
    }
    EXPECT_EQ (peak, 0.0f);

    const auto lines = log.lines();
    ASSERT_EQ (lines.size(), 2u) << log.text();
    std::smatch first, second;
    const std::regex warning (R"(\[PianoSynth\] No SoundFont loaded! \(warning #([0-9]+)\))");
    ASSERT_TRUE (std::regex_match (lines[0], first, warning)) << lines[0];
    ASSERT_TRUE (std::regex_match (lines[1], second, warning)) << lines[1];
    EXPECT_EQ (std::stoll (first[1]) % 1000, 1);
    EXPECT_EQ (std::stoll (second[1]), std::stoll (first[1]) + 1000);
}

TEST (PianoSynthesizerDeathTest, FirstBlocksOfTheProcessWithoutSoundFontWarnAsOneAndOneThousandAndOne)
{
    // A fresh process, so the shared counter starts at 0.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The anchored pattern requires exactly the two warning lines and nothing else on standard
    // error.
    EXPECT_EXIT (
        {
            PianoSynthesizer piano;
            juce::AudioBuffer<float> buffer (2, 16);
            juce::MidiBuffer midi;
            for (int block = 0; block < 1001; ++block)
                piano.processBlock (buffer, midi);
            std::exit (0);
        },
        testing::ExitedWithCode (0),
        "^\\[PianoSynth\\] No SoundFont loaded! \\(warning #1\\)\n\\[PianoSynth\\] No SoundFont loaded! \\(warning #1001\\)\n$");
}

TEST (PianoSynthesizerDeathTest, LoadingTheSoundFontStartsNoThread)
{
    // A fresh process: a thread pool started by an earlier load would hide a new one.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            const auto threads = []
            { return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories); };
            const int before = threads();
            auto font = SoundFontSynth::loadFromFile (systemSoundFont.getFullPathName());
            std::fprintf (stderr, "loaded %d, threads %d -> %d\n", font != nullptr ? 1 : 0, before, threads());
            std::exit (font != nullptr && threads() == before ? 0 : 1);
        },
        testing::ExitedWithCode (0),
        "loaded 1");
}

TEST (PianoSynthesizer, FilesThatAreNotSoundFontsFailToLoad)
{
    // Four files that are not SoundFonts: plain text, a cut-off real font, a forged header and an
    // empty file.
    const juce::TemporaryFile text (".sf2"), truncated (".sf2"), fakeHeader (".sf2"), empty (".sf2");
    ASSERT_TRUE (text.getFile().replaceWithText ("this is not a SoundFont\n"));
    ASSERT_TRUE (empty.getFile().create());

    juce::MemoryBlock font;
    ASSERT_TRUE (systemSoundFont.loadFileAsData (font));
    // Only the first 200000 bytes of the real font are kept.
    ASSERT_TRUE (truncated.getFile().replaceWithData (font.getData(), 200000));

    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    // A header that names the format, followed by 250 large integers where chunk data would be
    // expected.
    header.writeInt (1000);
    header.write ("sfbk", 4);
    for (int i = 0; i < 250; ++i)
        header.writeInt (0x7fffffff - i);
    ASSERT_TRUE (fakeHeader.getFile().replaceWithData (header.getData(), header.getDataSize()));

    for (const auto* file : { &text, &truncated, &fakeHeader, &empty })
    {
        const auto path = file->getFile().getFullPathName();
        CerrCapture log;
        PianoSynthesizer piano;
        piano.loadSoundFontFrom (file->getFile(), {});
        EXPECT_FALSE (piano.hasSoundFont()) << path;
        // A failed load writes exactly these two lines.
        EXPECT_EQ (log.text(), "[PianoSynth] Attempting to load SoundFont: " + path.toStdString() + "\n[PianoSynth] FAILED to load SoundFont!\n");

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        auto midi = midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
        piano.processBlock (buffer, midi);
        EXPECT_EQ (corvanta::test::peakOf (buffer), 0.0f);
    }
}

TEST (PianoSynthesizer, FailedReloadDropsThePreviousSoundFont)
{
    const juce::TemporaryFile text (".sf2");
    ASSERT_TRUE (text.getFile().replaceWithText ("not a SoundFont"));

    PianoRig rig;
    ASSERT_TRUE (rig.piano.hasSoundFont());
    // The failed reload leaves no font loaded, not the earlier one.
    rig.piano.loadSoundFontFrom (text.getFile(), {});
    EXPECT_FALSE (rig.piano.hasSoundFont());
}

TEST (PianoSynthesizer, NoteEventsAreLoggedAndVelocityZeroReleasesTheKey)
{
    PianoRig rig;
    const auto before = rig.log.lines().size();

    // Channels 10 and 3 are both played by the piano.
    rig.render (512, midiOf ({ juce::MidiMessage::noteOn (10, 60, (juce::uint8) 90), juce::MidiMessage::noteOn (3, 64, (juce::uint8) 80) }));
    const int sounding = rig.piano.getSoundFont()->getActiveVoiceCount();
    EXPECT_GE (sounding, 2) << "channel 10 plays the piano like any other";

    // Velocity 0 is logged as a NoteOff, the same as a true note-off.
    rig.render (512, midiOf ({ juce::MidiMessage::noteOn (10, 60, (juce::uint8) 0), juce::MidiMessage::noteOff (3, 64) }));

    auto lines = rig.log.lines();
    lines.erase (lines.begin(), lines.begin() + (long) before);
    // The level line comes every 500th block of the process, so whether it falls here
    // depends on which tests ran before.
    lines.erase (std::remove_if (lines.begin(), lines.end(), [] (const std::string& line)
                                 { return line.rfind ("[PianoSynth] Audio output level: ", 0) == 0; }),
                 lines.end());
    ASSERT_EQ (lines.size(), 6u);
    EXPECT_TRUE (std::regex_match (lines[0], std::regex (R"(\[PianoSynth\] processBlock call #[0-9]+ with 2 MIDI messages)"))) << lines[0];
    EXPECT_EQ (lines[1], "[PianoSynth] NoteOn: note=60 vel=90");
    EXPECT_EQ (lines[2], "[PianoSynth] NoteOn: note=64 vel=80");
    EXPECT_TRUE (std::regex_match (lines[3], std::regex (R"(\[PianoSynth\] processBlock call #[0-9]+ with 2 MIDI messages)"))) << lines[3];
    EXPECT_EQ (lines[4], "[PianoSynth] NoteOff: note=60");
    EXPECT_EQ (lines[5], "[PianoSynth] NoteOff: note=64");

    // Released voices die away within the SoundFont's release time.
    rig.renderSeconds (3.0, 44100.0);
    EXPECT_EQ (rig.piano.getSoundFont()->getActiveVoiceCount(), 0);
}

TEST (PianoSynthesizer, AllNotesOffReleasesHeldNotesWhileHeldOnesKeepSounding)
{
    const auto chord = []
    { return midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) }); };

    PianoRig held, released;
    held.render (512, chord());
    released.render (512, chord());
    // Called directly between blocks, not through MIDI.
    released.piano.allNotesOff();
    held.renderSeconds (2.0, 44100.0);
    released.renderSeconds (2.0, 44100.0);
    EXPECT_GT (held.piano.getSoundFont()->getActiveVoiceCount(), 0);
    EXPECT_EQ (released.piano.getSoundFont()->getActiveVoiceCount(), 0);

    // All Notes Off (123) and All Sound Off (120) release every voice, on any channel; Reset
    // All Controllers (121) is no release.
    const struct
    {
        int controller;
        bool releases;
    } cases[] { { 123, true }, { 120, true }, { 121, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.controller);
        PianoRig rig;
        rig.render (512, chord());
        // The controller arrives on channel 4, although the chord was played on channel 1.
        rig.render (512, midiOf ({ juce::MidiMessage::controllerEvent (4, c.controller, 0) }));
        rig.renderSeconds (2.0, 44100.0);
        EXPECT_EQ (rig.piano.getSoundFont()->getActiveVoiceCount() == 0, c.releases);
    }
}

TEST (PianoSynthesizer, MidiVelocityReachesTheSynthesiserAsItsShareOf127)
{
    // The same note started by a MIDI note-on and straight on the synthesiser with the
    // velocity as a fraction of 127 must render the same samples, reverb and gain included.
    for (const int velocity : { 1, 64, 100, 126, 127 })
    {
        SCOPED_TRACE (velocity);
        PianoRig fromMidi, direct;
        fromMidi.render (512, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) velocity) }));
        // For example, velocity 64 is passed as 64 / 127, about 0.504.
        direct.piano.getSoundFont()->noteOn (60, (float) velocity / 127.0f);
        direct.render (512);

        float largestDifference = 0.0f;
        for (int i = 0; i < 512; ++i)
            largestDifference = std::max (largestDifference, std::abs (fromMidi.buffer.getSample (0, i) - direct.buffer.getSample (0, i)));
        EXPECT_GT (fromMidi.buffer.getMagnitude (0, 0, 512), 0.0f);
        // The comparison is exact: both paths must produce identical floats.
        EXPECT_EQ (largestDifference, 0.0f);
    }
}

TEST (PianoSynthesizer, RepeatedKeyKeepsTheEarlierVoiceUntilTheNoteOff)
{
    PianoRig rig;
    rig.render (512, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));
    // The voices started by one note, which may be more than one.
    const int one = rig.piano.getSoundFont()->getActiveVoiceCount();
    rig.render (512, midiOf ({ juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100) }));
    rig.renderSeconds (1.0, 44100.0);
    // After a second the first key's voices are still sounding alongside the second key's voices.
    EXPECT_EQ (rig.piano.getSoundFont()->getActiveVoiceCount(), 2 * one);

    rig.render (512, midiOf ({ juce::MidiMessage::noteOff (1, 60) }));
    rig.renderSeconds (3.0, 44100.0);
    EXPECT_EQ (rig.piano.getSoundFont()->getActiveVoiceCount(), 0) << "one note-off releases every voice of the key";
}

TEST (PianoSynthesizer, BlockLargerThanPreparedGrowsTheBufferOnce)
{
    PianoRig rig (44100.0, 512);
    // Two channels of 512 frames, interleaved: 1024 floats.
    EXPECT_EQ (rig.piano.getInterleavedBufferSize(), 1024u);

    rig.render (1024, midiOf ({ juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) }));
    // The 1024-sample block doubles the buffer to 2048.
    EXPECT_EQ (rig.piano.getInterleavedBufferSize(), 2048u);
    rig.render (1024);
    EXPECT_GT (corvanta::test::peakOf (rig.buffer), 0.01f);
    rig.render (256);
    rig.render (1024);
    EXPECT_EQ (rig.piano.getInterleavedBufferSize(), 2048u) << "never shrunk by a block";
}

TEST (PianoSynthesizer, MonoGetsTheLeftChannelAndSixChannelsOnlyTheFirstTwo)
{
    PianoRig mono (44100.0, 512, 1);
    mono.render (512, midiOf ({ juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) }));
    mono.render (4096);
    EXPECT_GT (corvanta::test::peakOf (mono.buffer, 0), 0.01f);

    PianoRig six (44100.0, 512, 6);
    six.render (512, midiOf ({ juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) }));
    six.render (4096);
    EXPECT_GT (corvanta::test::peakOf (six.buffer, 0), 0.01f);
    EXPECT_GT (corvanta::test::peakOf (six.buffer, 1), 0.01f);
    for (int c = 2; c < 6; ++c)
        EXPECT_EQ (corvanta::test::peakOf (six.buffer, c), 0.0f) << "channel " << c;
}

TEST (PianoSynthesizer, LevelLineIsWrittenEveryFiveHundredthRenderedBlockWhenAudible)
{
    PianoRig rig (44100.0, 32);
    const auto levelLines = [&]
    { return countMatching (rig.log.lines(), R"(\[PianoSynth\] Audio output level: [0-9.e-]+)"); };

    // 1000 silent blocks: whichever two of them carry the check, they are below 0.001.
    for (int i = 0; i < 1000; ++i)
        rig.render (32);
    EXPECT_EQ (levelLines(), 0);

    // Past the attack, 1000 sounding blocks carry two checks.
    rig.render (32, midiOf ({ juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127) }));
    // 640 samples past the note-on, so the attack is over.
    for (int i = 0; i < 20; ++i)
        rig.render (32);
    const int before = levelLines();
    for (int i = 0; i < 1000; ++i)
        rig.render (32);
    EXPECT_EQ (levelLines() - before, 2);
}

TEST (PianoSynthesizer, EveryNoteOnOfABurstIsTakenAndEveryVoiceEnds)
{
    PianoRig rig;
    auto* font = rig.piano.getSoundFont();
    // The expected count is derived from the pool size and getNoteOnsPerRender, and it is capped
    // at the pool size.
    const int voicesPerNote = SoundFontSynth::voicePoolSize / font->getNoteOnsPerRender();

    // Far more note-ons in one block than the synthesiser takes before a render.
    juce::MidiBuffer chord;
    for (int i = 0; i < 1000; ++i)
        chord.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 21 + i / 16, (juce::uint8) 100), 0);
    rig.render (512, chord);
    EXPECT_EQ (font->getActiveVoiceCount(), std::min (SoundFontSynth::voicePoolSize, 1000 * voicesPerNote));

    // Beyond the pool, new notes take over older voices: the pool stays full, nothing breaks.
    juce::MidiBuffer burst;
    for (int i = 0; i < 3000; ++i)
        burst.addEvent (juce::MidiMessage::noteOn (1, 21 + i % 88, (juce::uint8) 100), 0);
    rig.render (512, burst);
    rig.render (512);
    EXPECT_EQ (font->getActiveVoiceCount(), SoundFontSynth::voicePoolSize);
    EXPECT_TRUE (allFinite (rig.buffer));
    // 1000 note-ons from the chord plus 3000 from the burst.
    EXPECT_EQ (countMatching (rig.log.lines(), R"(\[PianoSynth\] NoteOn: note=[0-9]+ vel=100)"), 4000);

    // The lowest keys have releases of several seconds.
    rig.piano.allNotesOff();
    // At most 10 seconds are rendered, stopping as soon as no voice is left.
    for (int second = 0; second < 10 && font->getActiveVoiceCount() > 0; ++second)
        rig.renderSeconds (1.0, 44100.0);
    EXPECT_EQ (font->getActiveVoiceCount(), 0) << "every voice ends after its release";
}

TEST (PianoSynthesizer, ExtremeRatesAndBlockSizesRenderFiniteSound)
{
    for (double rate : { 8000.0, 44100.0, 192000.0 })
    {
        for (int blockSize : { 1, 8192 })
        {
            PianoRig rig (rate, blockSize);
            // With 8192-sample blocks a single block already exceeds the quarter second at every
            // rate tested.
            const auto left = rig.renderSeconds (0.25, rate, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }), blockSize);
            EXPECT_GT (peakOf (left), 0.01f) << rate << " Hz, blocks of " << blockSize;
            EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float s)
                                      { return std::isfinite (s); }));
        }
    }

    // Nonsense from a device: no crash, and the synthesiser falls back to 44100.
    for (double rate : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        // The rig prepares with the nonsense rate. Rendering must neither crash nor produce
        // non-finite samples.
        PianoRig rig (rate, 256);
        rig.render (256, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));
        // A zero-length block follows the note.
        rig.render (0);
        EXPECT_TRUE (allFinite (rig.buffer));
    }
}
} // namespace corvanta::test
