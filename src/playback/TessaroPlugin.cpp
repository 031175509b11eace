#include "playback/TessaroPlugin.h"

#include "analysis/MatchedPairs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TessaroDetector
{
namespace
{
    constexpr int numMidiChannels = 16;
    constexpr int allNotesOffController = 123;

    // Messages are built from raw bytes so that an out-of-range channel or note from a damaged file
    // can never produce a status byte of another kind.
    juce::MidiMessage makeNoteOn (int channel, int note, int velocity)
    {
        return juce::MidiMessage (0x90 + juce::jlimit (1, numMidiChannels, channel) - 1,
                                  juce::jlimit (0, 127, note),
                                  juce::jlimit (1, 127, velocity));
    }

    juce::MidiMessage makeNoteOff (int channel, int note)
    {
        return juce::MidiMessage (0x80 + juce::jlimit (1, numMidiChannels, channel) - 1,
                                  juce::jlimit (0, 127, note),
                                  0);
    }

    juce::MidiMessage makeAllNotesOff (int channel)
    {
        return juce::MidiMessage (0xB0 + channel - 1, allNotesOffController, 0);
    }

    int transposeNote (int note, int semitones)
    {
        // Limiting the transpose first keeps the sum from overflowing whatever was stored.
        return juce::jlimit (0, 127, note + juce::jlimit (-128, 128, semitones));
    }

    int scaleVelocity (int rawVelocity, float scale)
    {
        const float scaled = (float) rawVelocity * scale;

        // Compared before the conversion: a NaN or huge product must not reach the integer cast.
        if (! (scaled >= 1.0f))
            return 1;

        if (scaled >= 127.0f)
            return 127;

        return (int) scaled;
    }

    bool isFullChannelMessage (const juce::MidiMessage& m)
    {
        return m.getRawDataSize() >= 3;
    }

    // Adds messages at sample position 0. MidiBuffer::addEvent walks the whole buffer to find its
    // place, so thousands of notes in one block would cost quadratic time on the audio thread; when
    // nothing in the buffer lies after position 0, the place is the end, and the event is appended in
    // the buffer's own layout (position, size, bytes) instead.
    class SampleZeroWriter
    {
    public:
        explicit SampleZeroWriter (juce::MidiBuffer& target)
            : midi (target)
            , appendAtEnd (target.getLastEventTime() <= 0)
        {
        }

        void add (const juce::MidiMessage& message)
        {
            const int size = message.getRawDataSize();

            if (! appendAtEnd || size <= 0 || size > std::numeric_limits<juce::uint16>::max())
            {
                midi.addEvent (message, 0);
                return;
            }

            juce::uint8 header[sizeof (juce::int32) + sizeof (juce::uint16)];
            juce::writeUnaligned<juce::int32> (header, 0);
            juce::writeUnaligned<juce::uint16> (header + sizeof (juce::int32), (juce::uint16) size);
            midi.data.addArray (static_cast<const juce::uint8*> (header), (int) sizeof (header));
            midi.data.addArray (message.getRawData(), size);
        }

    private:
        juce::MidiBuffer& midi;
        const bool appendAtEnd;
    };
} // namespace

TessaroPlugin::TessaroPlugin()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , clock (&TessaroPlugin::systemClockSeconds)
{
    // Sized once, so that no block allocates: a block walks at most maxNoteEventsPerBlock note
    // events and a loop ends at most activeNotesCapacity held notes.
    activeNotes.reserve (activeNotesCapacity);
    pendingOutput.reserve (maxMessagesPerBlock);
    blockOutput.reserve (maxMessagesPerBlock);
    startedNotes.reserve (maxNoteEventsPerBlock);
    releases.reserve (maxNoteEventsPerBlock);
}

TessaroPlugin::~TessaroPlugin() = default;

const juce::String TessaroPlugin::getName() const { return "Corvanta"; }

void TessaroPlugin::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    currentBlockSize = samplesPerBlock;
}

void TessaroPlugin::releaseResources()
{
    const std::lock_guard<std::mutex> lock (pendingOutputLock);
    pendingOutput.clear();
}

void TessaroPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! buffer.hasBeenCleared())
        buffer.clear();

    blockOutput.clear();

    {
        // The audio thread never waits for the message thread: while it holds either lock (a
        // load, a seek, the timer copying the held notes), this block emits nothing and leaves the
        // request standing; the next block catches up on the clock.
        std::unique_lock<std::mutex> sequenceGuard (sequenceLock, std::try_to_lock);
        if (! sequenceGuard.owns_lock())
            return;

        std::unique_lock<std::mutex> notesGuard (activeNotesLock, std::try_to_lock);
        if (! notesGuard.owns_lock())
            return;

        if (needsAllNotesOff.exchange (false))
            writeActiveNoteOffs (midi);

        if (isPlaying.load() && hasSequence.load())
            advance();
    }

    SampleZeroWriter writer (midi);
    std::unique_lock<std::mutex> pendingGuard (pendingOutputLock, std::try_to_lock);

    // pendingOutput is empty between blocks and the message thread only ever empties it, so when
    // it holds the lock this block's messages go out as if it had emptied the list afterwards.
    if (! pendingGuard.owns_lock())
    {
        for (const auto& message : blockOutput)
            writer.add (message);
        return;
    }

    pendingOutput.insert (pendingOutput.end(), blockOutput.begin(), blockOutput.end());

    for (const auto& message : pendingOutput)
        writer.add (message);

    pendingOutput.clear();
}

void TessaroPlugin::advance()
{
    startedNotes.clear();
    releases.clear();

    const double storedLength = sequenceLengthSeconds.load();
    const double len = storedLength > 0.0 ? storedLength : 1.0;

    double offs = firstNoteOffset.load();

    if (! (offs >= 0.0 && offs <= len))
        offs = 0.0;

    const double now = getClockSeconds();
    double pos = now - playbackStartTime.load();

    if (! (pos >= 0.0))
        pos = 0.0;

    if (pos >= len)
    {
        for (const auto& note : activeNotes)
            blockOutput.push_back (makeNoteOff (note.channel, note.playedNote));

        activeNotes.clear();

        nextEventIndex = 0;
        playbackStartTime = now - offs;
        playbackPosition = offs / len;
        return;
    }

    playbackPosition = pos / len;

    const float scale = velocityScale.load();
    const int transpose = transposeSemitones.load();

    const int numEvents = playbackSequence.getNumEvents();
    int index = juce::jmax (0, nextEventIndex.load());

    // A passage denser than one block takes goes on in the next blocks.
    for (int walked = 0; index < numEvents && walked < maxEventsWalkedPerBlock; ++index, ++walked)
    {
        if (startedNotes.size() + releases.size() == (size_t) maxNoteEventsPerBlock)
            break;

        const auto& message = playbackSequence.getEventPointer (index)->message;

        if (message.getTimeStamp() > pos)
            break;

        if (! isFullChannelMessage (message))
            continue;

        if (message.isNoteOn())
        {
            const int channel = message.getChannel();
            const int note = message.getNoteNumber();
            const int played = transposeNote (note, transpose);

            blockOutput.push_back (makeNoteOn (channel, played, scaleVelocity (message.getVelocity(), scale)));
            startedNotes.push_back ({ channel, note, played });
        }
        else if (message.isNoteOff())
        {
            releases.push_back ({ message.getChannel(), message.getNoteNumber() });
        }
    }

    nextEventIndex = index;

    // Beyond the held-note list's room a note still sounds; its note-off then ends the
    // transposed source note, as for any note-off without a match.
    const size_t room = activeNotes.capacity() - activeNotes.size();
    activeNotes.insert (activeNotes.end(), startedNotes.begin(), startedNotes.begin() + (std::ptrdiff_t) std::min (room, startedNotes.size()));

    for (const auto& release : releases)
    {
        auto match = std::find_if (activeNotes.begin(), activeNotes.end(), [&release] (const ActiveNote& n)
                                   { return n.channel == release.channel && n.sourceNote == release.note; });

        int noteToEnd = 0;

        if (match != activeNotes.end())
        {
            noteToEnd = match->playedNote;
            activeNotes.erase (match);
        }
        else
        {
            noteToEnd = transposeNote (release.note, transpose);
        }

        blockOutput.push_back (makeNoteOff (release.channel, noteToEnd));
    }
}

void TessaroPlugin::sendActiveNoteOffsImmediate (juce::MidiBuffer& midi)
{
    const std::lock_guard<std::mutex> lock (activeNotesLock);
    writeActiveNoteOffs (midi);
}

void TessaroPlugin::writeActiveNoteOffs (juce::MidiBuffer& midi)
{
    SampleZeroWriter writer (midi);

    for (const auto& note : activeNotes)
        writer.add (makeNoteOff (note.channel, note.playedNote));

    activeNotes.clear();

    for (int channel = 1; channel <= numMidiChannels; ++channel)
        writer.add (makeAllNotesOff (channel));
}

int TessaroPlugin::firstEventAtOrAfter (double time) const
{
    // The sequence is sorted; a time that is not a number is after every event.
    auto* first = playbackSequence.begin();
    auto* found = std::lower_bound (first, playbackSequence.end(), time, [] (const juce::MidiMessageSequence::MidiEventHolder* holder, double t)
                                    { return ! (holder->message.getTimeStamp() >= t); });
    return (int) (found - first);
}

void TessaroPlugin::resetPlayback()
{
    const double offs = firstNoteOffset.load();
    const double len = sequenceLengthSeconds.load();

    // The message thread is the sequence's only writer, so the search needs no lock.
    const int index = firstEventAtOrAfter (offs);
    const int startIndex = index < playbackSequence.getNumEvents() ? index : 0;

    const std::lock_guard<std::mutex> lock (sequenceLock);

    nextEventIndex = startIndex;
    playbackPosition = len > 0.0 ? offs / len : 0.0;
    playbackStartTime = getClockSeconds() - offs;
}

void TessaroPlugin::seekToFraction (double fraction)
{
    const double seek = sequenceLengthSeconds.load() * fraction;
    const int index = firstEventAtOrAfter (seek);

    const std::lock_guard<std::mutex> lock (sequenceLock);

    playbackStartTime = getClockSeconds() - seek;
    playbackPosition = fraction;
    nextEventIndex = index;
}

void TessaroPlugin::loadPlaybackSequence (const juce::MidiMessageSequence& sequence,
                                          double lengthSeconds,
                                          double bpm,
                                          const juce::String& path)
{
    // The previous sequence is freed on return, outside the lock.
    const auto previous = swapInSequence (prepareSequence (sequence), lengthSeconds, bpm, path, std::nullopt);
}

void TessaroPlugin::loadPlaybackSequenceContinuing (const juce::MidiMessageSequence& sequence,
                                                    double lengthSeconds,
                                                    double bpm,
                                                    const juce::String& path,
                                                    double timeShiftSeconds)
{
    const auto previous = swapInSequence (prepareSequence (sequence), lengthSeconds, bpm, path, timeShiftSeconds);
}

juce::MidiMessageSequence TessaroPlugin::installSequence (PreparedSequence&& prepared,
                                                          double lengthSeconds,
                                                          double bpm,
                                                          const juce::String& path)
{
    return swapInSequence (std::move (prepared), lengthSeconds, bpm, path, std::nullopt);
}

juce::MidiMessageSequence TessaroPlugin::installSequenceContinuing (PreparedSequence&& prepared,
                                                                    double lengthSeconds,
                                                                    double bpm,
                                                                    const juce::String& path,
                                                                    double timeShiftSeconds)
{
    return swapInSequence (std::move (prepared), lengthSeconds, bpm, path, timeShiftSeconds);
}

TessaroPlugin::PreparedSequence TessaroPlugin::prepareSequence (const juce::MidiMessageSequence& sequence)
{
    PreparedSequence prepared { corvanta::matchedPairs::sortedCopy (sequence), 0.0 };

    for (const auto* holder : prepared.sequence)
    {
        if (holder->message.isNoteOn() && isFullChannelMessage (holder->message))
        {
            prepared.firstNoteOffset = holder->message.getTimeStamp();
            break;
        }
    }

    return prepared;
}

juce::MidiMessageSequence TessaroPlugin::swapInSequence (PreparedSequence&& prepared,
                                                         double lengthSeconds,
                                                         double bpm,
                                                         const juce::String& path,
                                                         std::optional<double> continueWithShift)
{
    needsAllNotesOff = true;

    juce::MidiMessageSequence previous;
    previous.swapWith (prepared.sequence);

    {
        const std::lock_guard<std::mutex> lock (sequenceLock);
        playbackSequence.swapWith (previous);
        // Set with the sequence, so the next block loops on the new length, never the old.
        firstNoteOffset = prepared.firstNoteOffset;
        sequenceLengthSeconds = lengthSeconds;

        if (continueWithShift.has_value())
        {
            const double now = getClockSeconds();
            double pos = now - playbackStartTime.load();
            pos = (pos >= 0.0 ? pos : 0.0) + (std::isfinite (*continueWithShift) ? *continueWithShift : 0.0);
            playbackStartTime = now - pos;
            nextEventIndex = firstEventAtOrAfter (pos);
            playbackPosition = pos / (lengthSeconds > 0.0 ? lengthSeconds : 1.0);
        }
        else
        {
            nextEventIndex = 0;
            playbackPosition = 0.0;
        }
    }

    sequenceBpm = bpm;
    loadedFilePath = path;
    hasSequence = true;
    return previous;
}

double TessaroPlugin::getClockSeconds() const { return clock(); }

void TessaroPlugin::setClock (Clock newClock)
{
    clock = newClock != nullptr ? std::move (newClock) : Clock (&TessaroPlugin::systemClockSeconds);
}

double TessaroPlugin::systemClockSeconds() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

TessaroPlugin::EditorFactory& TessaroPlugin::editorFactory()
{
    static EditorFactory factory;
    return factory;
}

void TessaroPlugin::setEditorFactory (EditorFactory factory) { editorFactory() = std::move (factory); }

juce::AudioProcessorEditor* TessaroPlugin::createEditor()
{
    auto& factory = editorFactory();
    return factory != nullptr ? factory (*this) : nullptr;
}

bool TessaroPlugin::hasEditor() const { return editorFactory() != nullptr; }

double TessaroPlugin::getTailLengthSeconds() const { return 0.0; }
bool TessaroPlugin::acceptsMidi() const { return true; }
bool TessaroPlugin::producesMidi() const { return true; }
bool TessaroPlugin::isMidiEffect() const { return true; }
int TessaroPlugin::getNumPrograms() { return 1; }
int TessaroPlugin::getCurrentProgram() { return 0; }
void TessaroPlugin::setCurrentProgram (int) {}
const juce::String TessaroPlugin::getProgramName (int) { return "Default"; }
void TessaroPlugin::changeProgramName (int, const juce::String&) {}

// The player keeps no state worth restoring: every setting belongs to the editor's stores.
void TessaroPlugin::getStateInformation (juce::MemoryBlock& destData) { destData.reset(); }
void TessaroPlugin::setStateInformation (const void*, int) {}
} // namespace TessaroDetector
