/*
 * Tests TessaroPlugin's block-by-block playback through PlayerHarness: each test builds a
 * juce::MidiMessageSequence, loads it, then runs blocks with the harness clock at chosen positions
 * and compares the raw three-byte messages each block emits. Between blocks the tests set the
 * player's atomics (isPlaying, needsAllNotesOff, transposeSemitones, velocityScale) directly and
 * read its state back, including activeNotes under activeNotesLock. The groups cover pairing
 * note-offs with held notes under transpose, clamping of pitch and velocity, all-notes-off
 * requests, looping at the sequence length, clock fallbacks, loading, installing and seeking, the
 * buffers a block leaves, and the processor's description and editor factory.
 */
#include "PlayerHarness.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

using corvanta::test::addNote;
using corvanta::test::allNotesOffBytes;
using corvanta::test::Bytes;
using corvanta::test::noteOffBytes;
using corvanta::test::noteOnBytes;
using corvanta::test::PlayerHarness;

namespace
{
// Returns a with b appended; a is taken by value so a braced list of expected messages can be
// passed straight in and extended.
std::vector<Bytes> concat (std::vector<Bytes> a, const std::vector<Bytes>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST (TessaroPluginNotes, NoteStartingAndEndingInOneBlockIsSentOnThenOff)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;
    addNote (seq, 1, 60, 100, 0.10, 0.20);
    h.loadAndStart (seq, 1.0);

    // The first note stands at 0.1 s; an event exactly at the position is played.
    EXPECT_EQ (h.blockAt (0.25), (std::vector<Bytes> { noteOnBytes (1, 60, 100), noteOffBytes (1, 60) }));
    // The note-off matched the note-on in the same block, so nothing stays held, and both went out
    // at sample 0.
    EXPECT_TRUE (h.playedNotes().empty());
    EXPECT_EQ (h.samplePositions, (std::vector<int> { 0, 0 }));
    // The walk has passed both events, so a later block finds nothing due.
    EXPECT_TRUE (h.block().empty());
}

TEST (TessaroPluginNotes, NoteIsEndedOnThePitchItStartedWith)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;
    addNote (seq, 1, 60, 100, 0.0, 1.0);
    seq.addEvent (juce::MidiMessage::noteOff (1, 64), 1.2); // ends nothing this player started
    h.loadAndStart (seq, 2.0);

    // By 0.5 s only the note-on at 0 s is due; its off at 1.0 s is not.
    EXPECT_EQ (h.blockAt (0.5), (std::vector<Bytes> { noteOnBytes (1, 60, 100) }));
    EXPECT_EQ (h.playedNotes(), (std::vector<int> { 60 }));

    // The transpose changes while 60 is held; the release at 1.0 s still names 60 because it is
    // taken from the held entry, not from the current transpose.
    h.player.transposeSemitones = 12;
    EXPECT_EQ (h.blockAt (1.0), (std::vector<Bytes> { noteOffBytes (1, 60) }));
    EXPECT_TRUE (h.playedNotes().empty());

    // Without a held note to match, the release is sent for the transposed source note.
    EXPECT_EQ (h.blockAt (1.3), (std::vector<Bytes> { noteOffBytes (1, 76) }));
}

TEST (TessaroPluginNotes, OverlappingNotesOfOnePitchEndOldestFirst)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 90), 0.0);
    seq.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), 0.2);
    seq.addEvent (juce::MidiMessage::noteOff (3, 60), 0.4);
    seq.addEvent (juce::MidiMessage::noteOff (3, 60), 0.6);
    h.loadAndStart (seq, 1.0);

    EXPECT_EQ (h.blockAt (0.1), (std::vector<Bytes> { noteOnBytes (3, 60, 90) }));

    // A different transpose tells the two held notes apart by their played pitch. Linking the
    // pairs ends the first note where the second starts: the older one (60) goes.
    h.player.transposeSemitones = 5;
    EXPECT_EQ (h.blockAt (0.3), (std::vector<Bytes> { noteOnBytes (3, 65, 100), noteOffBytes (3, 60) }));
    EXPECT_EQ (h.playedNotes(), (std::vector<int> { 65 }));

    // The note-off at 0.4 s ends the held 65. The one at 0.6 s finds nothing held and is sent
    // transposed, 60 + 5, which here is also 65.
    EXPECT_EQ (h.blockAt (0.5), (std::vector<Bytes> { noteOffBytes (3, 65) }));
    EXPECT_EQ (h.blockAt (0.7), (std::vector<Bytes> { noteOffBytes (3, 65) }));
    EXPECT_TRUE (h.playedNotes().empty());
}

TEST (TessaroPluginNotes, TwoHeldNotesOfOnePitchInOneBlockEndTheOlder)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0.0);
    seq.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.01);
    seq.addEvent (juce::MidiMessage::noteOff (1, 60), 0.5);
    h.loadAndStart (seq, 1.0);

    // The second note-on of pitch 60 ends the first within the same block, so the output is on,
    // on, off and only one entry stays held.
    EXPECT_EQ (h.blockAt (0.02), (std::vector<Bytes> { noteOnBytes (1, 60, 90), noteOnBytes (1, 60, 100), noteOffBytes (1, 60) }));

    // activeNotes is shared with the audio side, so even the test reads it under activeNotesLock.
    const std::lock_guard<std::mutex> lock (h.player.activeNotesLock);
    ASSERT_EQ (h.player.activeNotes.size(), 1u);
    EXPECT_EQ (h.player.activeNotes[0].sourceNote, 60);
}

TEST (TessaroPluginNotes, TransposedNotesAreClampedToTheMidiRange)
{
    struct Case
    {
        int note, transpose, played;
    };

    // Each case is source note, transpose and the pitch expected in the bytes: sums above 127 give
    // 127, sums below 0 give 0, and the largest transposes, down to int's minimum, must still give
    // 127 or 0.
    const Case cases[] = {
        { 120, 24, 127 },
        { 10, -24, 0 },
        { 127, 1, 127 },
        { 0, -1, 0 },
        { 60, 24, 84 },
        { 64, 1000000, 127 }, // a stored transpose far outside the editor's range
        { 64, std::numeric_limits<int>::min(), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " + " + juce::String (c.transpose));
        PlayerHarness h;
        juce::MidiMessageSequence seq;
        addNote (seq, 1, c.note, 100, 0.0, 0.5);
        seq.addEvent (juce::MidiMessage::noteOff (1, c.note), 0.7);
        h.loadAndStart (seq, 1.0);
        // The transpose is set after the load and before the first block, so the note-on and both
        // releases use it.
        h.player.transposeSemitones = c.transpose;

        EXPECT_EQ (h.blockAt (0.1), (std::vector<Bytes> { noteOnBytes (1, c.played, 100) }));
        // The release at 0.5 s matches the held entry and uses its clamped pitch.
        EXPECT_EQ (h.blockAt (0.6), (std::vector<Bytes> { noteOffBytes (1, c.played) }));
        EXPECT_EQ (h.blockAt (0.8), (std::vector<Bytes> { noteOffBytes (1, c.played) })); // unmatched release
    }
}

TEST (TessaroPluginNotes, VelocityIsScaledAndKeptAudible)
{
    struct Case
    {
        float scale;
        int velocity, sent;
    };

    // Each case is scale, source velocity and velocity sent: the product is cut toward zero and
    // held within 1 to 127, so 0.5 × 99 = 49.5 gives 49, a zero, negative or NaN scale gives 1
    // rather than 0, which would read as a note-off, and an infinite scale gives 127.
    const Case cases[] = {
        { 0.0f, 100, 1 },
        { 0.0f, 127, 1 },
        { 2.0f, 100, 127 },
        { 2.0f, 50, 100 },
        { 1.0f, 64, 64 },
        { 0.5f, 1, 1 },
        { 0.5f, 99, 49 }, // toward zero
        { -1.0f, 100, 1 },
        { std::numeric_limits<float>::quiet_NaN(), 100, 1 },
        { std::numeric_limits<float>::infinity(), 100, 127 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " x " + juce::String (c.velocity));
        PlayerHarness h;
        juce::MidiMessageSequence seq;
        addNote (seq, 1, 60, c.velocity, 0.0, 0.5);
        h.loadAndStart (seq, 1.0);
        // The scale is set after the load, before the block that sends the note-on.
        h.player.velocityScale = c.scale;

        EXPECT_EQ (h.blockAt (0.1), (std::vector<Bytes> { noteOnBytes (1, 60, c.sent) }));
    }
}

TEST (TessaroPluginNotes, ChannelsAndNotesAtTheirEdgesKeepTheirBytes)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;
    // Channels 1 and 16, pitches 0 and 127 and velocities 1 and 127 are the ends of each range;
    // all four messages must keep their bytes.
    addNote (seq, 1, 0, 1, 0.0, 0.5);
    addNote (seq, 16, 127, 127, 0.0, 0.5);
    h.loadAndStart (seq, 1.0);

    EXPECT_EQ (h.blockAt (0.1), (std::vector<Bytes> { noteOnBytes (1, 0, 1), noteOnBytes (16, 127, 127) }));
    EXPECT_EQ (h.blockAt (0.6), (std::vector<Bytes> { noteOffBytes (1, 0), noteOffBytes (16, 127) }));
}

TEST (TessaroPluginNotes, OnlyNotesAreSent)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;
    // A controller, a program change, a tempo meta event and a pitch wheel, all at 0 s, must be
    // dropped; only note messages come out.
    seq.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0.0);
    seq.addEvent (juce::MidiMessage::programChange (1, 5), 0.0);
    seq.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    seq.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 0.0);
    addNote (seq, 2, 60, 80, 0.0, 0.5);
    seq.addEvent (juce::MidiMessage::noteOn (2, 62, (juce::uint8) 0), 0.6); // a note-off in disguise
    h.loadAndStart (seq, 1.0);

    EXPECT_EQ (h.blockAt (0.1), (std::vector<Bytes> { noteOnBytes (2, 60, 80) }));
    // The zero-velocity note-on at 0.6 s goes out in note-off form, unmatched, after the real
    // note-off of 60 at 0.5 s.
    EXPECT_EQ (h.blockAt (0.7), (std::vector<Bytes> { noteOffBytes (2, 60), noteOffBytes (2, 62) }));
}

TEST (TessaroPluginAllNotesOff, RequestWithNothingSoundingSendsSixteenControllers)
{
    PlayerHarness h;
    // Nothing is loaded and nothing sounds, yet the request alone makes the block emit the sixteen
    // controllers.
    h.player.needsAllNotesOff = true;

    EXPECT_EQ (h.block(), allNotesOffBytes());
    // The block clears the flag it answered, so the following block is empty.
    EXPECT_FALSE (h.player.needsAllNotesOff.load());
    EXPECT_TRUE (h.block().empty()); // answered once
}

TEST (TessaroPluginAllNotesOff, StoppedBlockEndsHeldNotesAndSendsNothingElse)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;
    addNote (seq, 1, 60, 100, 0.0, 0.9);
    addNote (seq, 2, 67, 100, 0.0, 0.9);
    h.loadAndStart (seq, 1.0);
    // Transposing by 2 makes the held pitches 62 and 69, which the releases must name.
    h.player.transposeSemitones = 2;
    h.blockAt (0.1);

    // Stopped with a request pending, the block releases each held note at its played pitch and
    // then sends the sixteen controllers; the note-offs due at 0.9 s give no second release.
    h.player.isPlaying = false;
    h.player.needsAllNotesOff = true;

    EXPECT_EQ (h.blockAt (0.95), concat ({ noteOffBytes (1, 62), noteOffBytes (2, 69) }, allNotesOffBytes()));
    EXPECT_TRUE (h.playedNotes().empty());
    // Nothing is left queued in pendingOutput for a later block.
    EXPECT_TRUE (h.player.pendingOutput.empty());
}

TEST (TessaroPluginAllNotesOff, RequestComesBeforeTheBlocksNotes)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;
    addNote (seq, 1, 60, 100, 0.0, 0.5);
    h.loadAndStart (seq, 1.0);
    h.player.needsAllNotesOff = true;

    // The request goes out ahead of the note-on that falls due in the same block.
    EXPECT_EQ (h.blockAt (0.1), concat (allNotesOffBytes(), { noteOnBytes (1, 60, 100) }));
}

TEST (TessaroPluginLoop, EndOfSequenceEndsHeldNotesAndRestartsAtTheFirstNote)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;
    addNote (seq, 1, 60, 100, 0.5, 1.0);
    addNote (seq, 1, 62, 100, 2.8, 3.5); // still sounding at the end
    h.loadAndStart (seq, 3.0);
    // The first note-on stands at 0.5 s, so each pass begins there rather than at 0.
    EXPECT_DOUBLE_EQ (h.player.firstNoteOffset.load(), 0.5);

    h.blockAt (0.6);
    h.blockAt (1.1);
    // Blocks at 0.6 and 1.1 s send the first note and its release; the block at 2.9 s starts 62,
    // whose release at 3.5 s lies past the 3.0 s length.
    EXPECT_EQ (h.blockAt (2.9), (std::vector<Bytes> { noteOnBytes (1, 62, 100) }));

    // Reaching the length ends the pass: the held 62 is released there, nothing is left held, and
    // the walk goes back to event 0.
    EXPECT_EQ (h.blockAt (3.0), (std::vector<Bytes> { noteOffBytes (1, 62) }));
    EXPECT_TRUE (h.playedNotes().empty());
    EXPECT_EQ (h.player.nextEventIndex.load(), 0);
    // Position is kept as a fraction of the length: the restart stands on the first note, 0.5 of
    // 3.0 s, and the start time is set 0.5 s back so clock and position agree.
    EXPECT_DOUBLE_EQ (h.player.playbackPosition.load(), 0.5 / 3.0);
    EXPECT_DOUBLE_EQ (h.player.playbackStartTime.load(), h.now - 0.5);

    // The next pass starts at 0.5 s, so its first note sounds in the following block.
    EXPECT_EQ (h.block(), (std::vector<Bytes> { noteOnBytes (1, 60, 100) }));
}

TEST (TessaroPluginLoop, UnusableLengthOrFirstNoteFallsBack)
{
    struct Case
    {
        double firstNote; // below 0: no note at all
        double length, pos, position;
        bool loops;
    };

    // Each case is the first note (negative for none), the length, the block's position, the
    // position expected after it and whether the block looped: a zero, negative or NaN length
    // plays as one second, so 0.25 s reads as 0.25 and 1.0 s loops to 0; a first note at 5 s in a
    // 2 s sequence gives no place to restart, so the loop restarts at 0.
    const Case cases[] = {
        { -1.0, 0.0, 0.25, 0.25, false }, // no length plays as one second
        { -1.0, 0.0, 1.0, 0.0, true },
        { -1.0, -3.0, 0.5, 0.5, false },
        { -1.0, std::numeric_limits<double>::quiet_NaN(), 0.5, 0.5, false },
        { 5.0, 2.0, 2.5, 0.0, true }, // a first note beyond the end loops to 0
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.length) + " s, first note " + juce::String (c.firstNote));
        PlayerHarness h;
        juce::MidiMessageSequence seq;

        if (c.firstNote >= 0.0)
            addNote (seq, 1, 60, 100, c.firstNote, c.firstNote + 1.0);

        h.loadAndStart (seq, c.length);
        const double start = h.player.playbackStartTime.load();
        h.blockAt (c.pos);

        EXPECT_DOUBLE_EQ (h.player.playbackPosition.load(), c.position);
        // A loop sets the start time to the block's clock, as no first-note offset applies in
        // these cases; otherwise it stays as the load and start left it.
        EXPECT_DOUBLE_EQ (h.player.playbackStartTime.load(), c.loops ? h.now : start);
    }
}

TEST (TessaroPluginClock, ClockBeforeTheStartIsPositionZero)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;
    addNote (seq, 1, 60, 100, 0.0, 0.5);
    h.loadAndStart (seq, 1.0);

    // A clock 5 s before the start reads as position 0, where the note-on at 0 s stands, so it is
    // sent.
    EXPECT_EQ (h.blockAt (-5.0), (std::vector<Bytes> { noteOnBytes (1, 60, 100) }));
    EXPECT_DOUBLE_EQ (h.player.playbackPosition.load(), 0.0);
}

TEST (TessaroPluginClock, StoppedOrEmptyPlayerLeavesTheClockAlone)
{
    PlayerHarness h;
    // Playing with no sequence loaded: 10 s later the block sends nothing and the position stays
    // 0.
    h.player.isPlaying = true; // nothing loaded yet
    h.now += 10.0;
    EXPECT_TRUE (h.block().empty());
    EXPECT_EQ (h.player.playbackPosition.load(), 0.0);
    h.player.isPlaying = false;

    juce::MidiMessageSequence seq;
    addNote (seq, 1, 60, 100, 0.0, 0.5);
    h.loadAndStart (seq, 1.0);
    // Loaded but stopped: the block walks no events, so nextEventIndex stays at 0.
    h.player.isPlaying = false;
    EXPECT_TRUE (h.blockAt (0.2).empty());
    EXPECT_EQ (h.player.nextEventIndex.load(), 0);
}

TEST (TessaroPluginLoad, UnsortedSequenceIsPlayedInTimeOrder)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::noteOff (1, 64), 0.9);
    seq.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 70), 0.5);
    seq.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 0), 0.05); // velocity 0 is no first note
    seq.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 80), 0.2);
    seq.addEvent (juce::MidiMessage::noteOff (1, 60), 0.4);
    h.loadAndStart (seq, 1.0);

    // The earliest event, the zero-velocity note-on at 0.05 s, is no note-on, so the first note is
    // 60 at 0.2 s.
    EXPECT_DOUBLE_EQ (h.player.firstNoteOffset.load(), 0.2);
    // The load sorts by time and keeps exactly the five events given.
    EXPECT_EQ (h.player.playbackSequence.getNumEvents(), 5);

    // Position 0.2 is the first note; the walk starts at it, past the earlier note-off.
    EXPECT_EQ (h.player.nextEventIndex.load(), 1);
    // The one block at 0.95 s sends the four remaining events in time order, not in the order they
    // were added.
    EXPECT_EQ (h.blockAt (0.95), (std::vector<Bytes> { noteOnBytes (1, 60, 80), noteOnBytes (1, 64, 70), noteOffBytes (1, 60), noteOffBytes (1, 64) }));
}

TEST (TessaroPluginLoad, LoadReplacesTheSequenceAndRequestsAllNotesOff)
{
    PlayerHarness h;
    EXPECT_FALSE (h.player.hasSequence.load());

    juce::MidiMessageSequence controllersOnly;
    controllersOnly.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0.3);

    // The start time is set beforehand to show that a load leaves it alone.
    h.player.playbackStartTime = 42.0;
    // A sequence of controllers only: the load still counts as a sequence, requests all-notes-off
    // and does not start playback; with no note-on the first-note offset is 0.
    h.player.loadPlaybackSequence (controllersOnly, 4.0, 93.5, "/music/a b.mid");

    EXPECT_TRUE (h.player.hasSequence.load());
    EXPECT_TRUE (h.player.needsAllNotesOff.load());
    EXPECT_EQ (h.player.firstNoteOffset.load(), 0.0);
    EXPECT_EQ (h.player.sequenceLengthSeconds.load(), 4.0);
    EXPECT_EQ (h.player.sequenceBpm.load(), 93.5);
    EXPECT_EQ (h.player.loadedFilePath, "/music/a b.mid");
    EXPECT_EQ (h.player.playbackStartTime.load(), 42.0);
    EXPECT_FALSE (h.player.isPlaying.load());

    juce::MidiMessageSequence notes;
    addNote (notes, 1, 60, 100, 0.0, 0.5);
    h.player.loadPlaybackSequence (notes, 1.0, 120.0, "/music/b.mid");
    ASSERT_EQ (h.player.playbackSequence.getNumEvents(), 2);
    // The load links the note-on to its note-off.
    EXPECT_NE (h.player.playbackSequence.getEventPointer (0)->noteOffObject, nullptr);
    EXPECT_EQ (h.player.nextEventIndex.load(), 0);
    EXPECT_EQ (h.player.playbackPosition.load(), 0.0);
}

TEST (TessaroPluginLoad, ACopyPreparedElsewhereIsInstalledAsALoadAndTheOldSequenceHandedBack)
{
    juce::MidiMessageSequence first, second;
    addNote (first, 1, 60, 100, 0.0, 0.5);
    second.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 0.1);
    addNote (second, 2, 64, 90, 0.75, 0.25); // ends before it starts: sorted by the copy
    addNote (second, 2, 67, 90, 0.3, 0.9);

    PlayerHarness loaded, installed;
    // loaded goes through loadPlaybackSequence and installed through prepareSequence and
    // installSequence, from the same starting state, so every field can be compared between them.
    loaded.player.loadPlaybackSequence (first, 1.0, 100.0, "/music/first.mid");
    installed.player.loadPlaybackSequence (first, 1.0, 100.0, "/music/first.mid");
    loaded.player.playbackStartTime = installed.player.playbackStartTime = 7.0;

    loaded.player.loadPlaybackSequence (second, 2.0, 90.0, "/music/second.mid");
    TessaroDetector::TessaroPlugin::PreparedSequence prepared;
    // prepareSequence is called on the class, not on a player, and here on a worker thread;
    // installSequence then moves the result in on this thread.
    std::thread worker ([&]
                        { prepared = TessaroDetector::TessaroPlugin::prepareSequence (second); });
    worker.join();
    const auto previous = installed.player.installSequence (std::move (prepared), 2.0, 90.0, "/music/second.mid");

    // installSequence hands back the sequence it replaced, the two events of first.
    EXPECT_EQ (previous.getNumEvents(), 2);
    auto& a = loaded.player;
    auto& b = installed.player;
    EXPECT_EQ (b.loadedFilePath, "/music/second.mid");
    EXPECT_EQ (b.firstNoteOffset.load(), a.firstNoteOffset.load());
    // The first note-on is 67 at 0.3 s; 64's note-on at 0.75 s comes later.
    EXPECT_DOUBLE_EQ (b.firstNoteOffset.load(), 0.3);
    EXPECT_EQ (b.sequenceLengthSeconds.load(), 2.0);
    EXPECT_EQ (b.sequenceBpm.load(), 90.0);
    EXPECT_TRUE (b.needsAllNotesOff.load());
    // As with a load, the start time set to 7.0 stays.
    EXPECT_EQ (b.playbackStartTime.load(), 7.0);
    EXPECT_EQ (b.nextEventIndex.load(), 0);
    ASSERT_EQ (b.playbackSequence.getNumEvents(), a.playbackSequence.getNumEvents());
    for (int i = 0; i < a.playbackSequence.getNumEvents(); ++i)
    {
        const auto* x = a.playbackSequence.getEventPointer (i);
        const auto* y = b.playbackSequence.getEventPointer (i);
        EXPECT_EQ (y->message.getDescription(), x->message.getDescription()) << i;
        EXPECT_EQ (y->message.getTimeStamp(), x->message.getTimeStamp()) << i;
        // The two sequences hold separate event objects, so links are compared by the index of the
        // linked note-off, not by pointer.
        EXPECT_EQ (b.playbackSequence.getIndexOf (y->noteOffObject), a.playbackSequence.getIndexOf (x->noteOffObject)) << i;
    }
}

TEST (TessaroPluginLoad, ResetAndSeekPlaceTheWalk)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;
    addNote (seq, 1, 60, 100, 0.0, 0.5);
    addNote (seq, 1, 62, 100, 1.0, 1.5);
    h.player.loadPlaybackSequence (seq, 2.0, 120.0, "x.mid");

    // Reset must undo a walk index and position set by hand.
    h.player.nextEventIndex = 3;
    h.player.playbackPosition = 0.7;
    h.player.resetPlayback();
    EXPECT_EQ (h.player.nextEventIndex.load(), 0);
    EXPECT_EQ (h.player.playbackPosition.load(), 0.0);
    EXPECT_EQ (h.player.playbackStartTime.load(), h.now);

    // Half of 2.0 s is 1.0 s: the events at 0 and 0.5 s lie before it, so the walk resumes at
    // index 2, and the start time is set 1.0 s back.
    h.player.seekToFraction (0.5);
    EXPECT_EQ (h.player.nextEventIndex.load(), 2);
    EXPECT_EQ (h.player.playbackPosition.load(), 0.5);
    EXPECT_EQ (h.player.playbackStartTime.load(), h.now - 1.0);

    // 0.9 of 2.0 s is 1.8 s, past all four events, so the index equals the event count.
    h.player.seekToFraction (0.9);
    EXPECT_EQ (h.player.nextEventIndex.load(), 4);

    // After a seek the walk goes on from there, not from the first note.
    h.player.needsAllNotesOff = false;
    h.player.isPlaying = true;
    h.player.seekToFraction (0.5);
    // From 1.0 s to 1.2 s only the note-on of 62 falls due.
    EXPECT_EQ (h.blockAt (1.2), (std::vector<Bytes> { noteOnBytes (1, 62, 100) }));
}

TEST (TessaroPluginLoad, ContinuingLoadPlaysOnFromWherePlaybackStands)
{
    PlayerHarness h;
    juce::MidiMessageSequence first;
    for (int i = 0; i < 4; ++i)
        addNote (first, 1, 60 + 2 * i, 100, 0.5 * i, 0.5 * i + 0.4);
    // Notes 60, 62, 64 and 66 start every 0.5 s and last 0.4 s; at 0.6 s only 62 is held.
    h.loadAndStart (first, 2.0);
    h.blockAt (0.6);
    ASSERT_EQ (h.playedNotes(), (std::vector<int> { 62 }));

    // Nothing of the new sequence before the current time sounds, and the note held from the
    // old one is ended.
    juce::MidiMessageSequence second;
    addNote (second, 1, 61, 100, 0.5, 0.58);
    addNote (second, 1, 63, 100, 0.7, 0.8);
    addNote (second, 1, 66, 100, 1.9, 2.5);
    // The new sequence, sorted: on 61 at 0.5, off 61 at 0.58, on 63 at 0.7, off 63 at 0.8, on 66
    // at 1.9, off 66 at 2.5 s. At 0.6 s the first two are past, so the walk resumes at index 2,
    // and the position becomes 0.6 of the new 3.0 s length.
    h.player.loadPlaybackSequenceContinuing (second, 3.0, 120.0, "q.mid", 0.0);
    EXPECT_EQ (h.player.nextEventIndex.load(), 2);
    EXPECT_NEAR (h.player.playbackPosition.load(), 0.6 / 3.0, 1e-9);
    EXPECT_EQ (h.player.sequenceLengthSeconds.load(), 3.0);
    EXPECT_DOUBLE_EQ (h.player.firstNoteOffset.load(), 0.5);
    h.now += 0.01;
    // The next block releases the old sequence's held 62 and then sends the all-notes-off the load
    // requested; 61, which began before 0.6 s, is never sent.
    EXPECT_EQ (h.block(), concat ({ noteOffBytes (1, 62) }, allNotesOffBytes()));
    EXPECT_EQ (h.blockAt (0.75), (std::vector<Bytes> { noteOnBytes (1, 63, 100) }));

    // A shift moves the position on: 0.75 s becomes 1.75 s of the next sequence.
    h.player.loadPlaybackSequenceContinuing (second, 3.0, 120.0, "q.mid", 1.0);
    EXPECT_NEAR (h.now - h.player.playbackStartTime.load(), 1.75, 1e-9);
    // Before 1.75 s lie the four events of 61 and 63, so the walk resumes at 66's note-on.
    EXPECT_EQ (h.player.nextEventIndex.load(), 4);
    // The 63 started at 0.75 s is still held, so it is released before the new request's
    // controllers.
    EXPECT_EQ (h.block(), concat ({ noteOffBytes (1, 63) }, allNotesOffBytes()));
    EXPECT_EQ (h.blockAt (1.95), (std::vector<Bytes> { noteOnBytes (1, 66, 100) }));
}

TEST (TessaroPluginLoad, ResetWithZeroLengthLeavesPositionAtZero)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;
    addNote (seq, 1, 60, 100, 0.4, 0.5);
    h.player.loadPlaybackSequence (seq, 0.0, 120.0, "x.mid");
    h.player.resetPlayback();

    // With no length there is no fraction to take, so the position stays 0, yet the start time
    // still moves back by the 0.4 s first-note offset.
    EXPECT_EQ (h.player.playbackPosition.load(), 0.0);
    EXPECT_DOUBLE_EQ (h.player.playbackStartTime.load(), h.now - 0.4);
}

TEST (TessaroPluginBlocks, BufferIsSilencedAtAnyBlockSize)
{
    // Block sizes of 1 and 8192 samples are the extremes checked.
    for (int blockSize : { 1, 8192 })
    {
        SCOPED_TRACE (blockSize);
        PlayerHarness h (blockSize);
        juce::MidiMessageSequence seq;
        addNote (seq, 1, 60, 100, 0.0, 0.5);
        h.loadAndStart (seq, 1.0);

        // The buffer is filled with 0.5 first so that a block leaving it untouched would show.
        for (int ch = 0; ch < h.buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (h.buffer.getWritePointer (ch), 0.5f, blockSize);

        EXPECT_EQ (h.blockAt (0.1).size(), 1u);
        EXPECT_EQ (h.samplePositions, (std::vector<int> { 0 }));

        for (int ch = 0; ch < h.buffer.getNumChannels(); ++ch)
            EXPECT_EQ (h.buffer.getMagnitude (ch, 0, blockSize), 0.0f);
    }
}

TEST (TessaroPluginBlocks, EventsGoAtSampleZeroAmongEventsAlreadyInTheBuffer)
{
    for (const bool laterEvent : { false, true })
    {
        SCOPED_TRACE (laterEvent ? "with an event at sample 100" : "with an event at sample 0");
        PlayerHarness h;
        juce::MidiMessageSequence seq;
        addNote (seq, 1, 60, 100, 0.0, 0.5);
        h.loadAndStart (seq, 1.0);
        h.player.needsAllNotesOff = true;
        // The clock is placed 0.1 s into playback by hand, as processBlock is called directly on a
        // MidiBuffer that already holds events.
        h.now = h.player.playbackStartTime.load() + 0.1;

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (5, 1, 1), 0);
        if (laterEvent)
            midi.addEvent (juce::MidiMessage::controllerEvent (6, 2, 2), 100);

        h.player.processBlock (h.buffer, midi);

        // Each event is kept with its sample position and first three bytes.
        std::vector<std::pair<int, Bytes>> got;
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            const auto* raw = message.getRawData();
            got.push_back ({ metadata.samplePosition, Bytes { raw[0], raw[1], raw[2] } });
        }

        // Order expected: the input event at sample 0 (controller on channel 5, status 0xB4) stays
        // first, then the player's sixteen controllers and its note-on, all at sample 0, and only
        // then the input event at sample 100.
        std::vector<std::pair<int, Bytes>> expected { { 0, Bytes { 0xB4, 1, 1 } } };
        for (const auto& b : allNotesOffBytes())
            expected.push_back ({ 0, b });
        expected.push_back ({ 0, noteOnBytes (1, 60, 100) });
        if (laterEvent)
            expected.push_back ({ 100, Bytes { 0xB5, 2, 2 } });

        EXPECT_EQ (got, expected);
    }
}

TEST (TessaroPluginBlocks, ThousandsOfSimultaneousNotesStartAndEnd)
{
    PlayerHarness h;
    juce::MidiMessageSequence seq;

    // Two layers of every pitch on every channel, 4096 notes; the second layer starts 0.1 s after
    // the first, while the first still sounds.
    for (int layer = 0; layer < 2; ++layer)
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                addNote (seq, channel, note, 100, 0.1 * layer, 1.0 + 0.1 * layer);

    h.loadAndStart (seq, 2.0);
    h.player.transposeSemitones = 3;

    const auto starts = h.blockAt (0.05);
    // 16 channels × 128 pitches = 2048 note-ons from the first layer.
    ASSERT_EQ (starts.size(), 2048u);
    EXPECT_EQ (starts.back(), noteOnBytes (16, 127, 100)); // 127 + 3 clamped

    // The second layer restarts every pitch: each held note of the first is ended first.
    const auto restarts = h.blockAt (0.15);
    // Each of the 2048 second-layer note-ons first ends the held note of its pitch: 2048 releases
    // plus 2048 note-ons.
    EXPECT_EQ (restarts.size(), 4096u);
    EXPECT_EQ (h.playedNotes().size(), 2048u);

    EXPECT_EQ (h.blockAt (1.5).size(), 2048u + 2048u); // two note-offs per pitch, the second unmatched
    EXPECT_TRUE (h.playedNotes().empty());

    // Nothing is held now, so stopping with a request sends only the sixteen controllers.
    h.player.needsAllNotesOff = true;
    h.player.isPlaying = false;
    EXPECT_EQ (h.block(), allNotesOffBytes());
}

TEST (TessaroPluginProcessor, DescribesItselfAndBuildsItsEditorThroughTheFactory)
{
    TessaroDetector::TessaroPlugin player;
    // The name, the single program and the MIDI-effect flags are fixed; even index 3, past the one
    // program, gives "Default".
    EXPECT_EQ (player.getName(), "Corvanta");
    EXPECT_EQ (player.getProgramName (3), "Default");
    EXPECT_EQ (player.getNumPrograms(), 1);
    EXPECT_TRUE (player.acceptsMidi() && player.producesMidi() && player.isMidiEffect());
    // One input bus is reported; the output bus is a stereo bus named Output.
    EXPECT_EQ (player.getBusCount (true), 1);
    EXPECT_EQ (player.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (player.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());

    // With no editor factory set there is no editor.
    EXPECT_FALSE (player.hasEditor());
    EXPECT_EQ (player.createEditor(), nullptr);

    // The editor factory is set on the class, so it is reset to nullptr afterwards; while set,
    // createEditor passes the factory the player it was called on.
    TessaroDetector::TessaroPlugin* askedFor = nullptr;
    TessaroDetector::TessaroPlugin::setEditorFactory ([&askedFor] (TessaroDetector::TessaroPlugin& p)
                                                      { askedFor = &p; return nullptr; });
    EXPECT_TRUE (player.hasEditor());
    player.createEditor();
    EXPECT_EQ (askedFor, &player);
    TessaroDetector::TessaroPlugin::setEditorFactory (nullptr);
    EXPECT_FALSE (player.hasEditor());

    // prepareToPlay stores the sample rate and block size in atomics.
    player.prepareToPlay (48000.0, 256);
    EXPECT_EQ (player.currentSampleRate.load(), 48000.0);
    EXPECT_EQ (player.currentBlockSize.load(), 256);
}
