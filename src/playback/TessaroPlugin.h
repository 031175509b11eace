#pragma once

#include "analysis/MidiTempo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace TessaroDetector
{
/** The sequence player: holds the one MIDI sequence being previewed and, once per audio block,
    turns the part of it that has fallen due into note events at sample position 0 of the block's
    MIDI buffer. It makes no sound of its own; the audio callback plays its events.

    Threads. processBlock (and sendActiveNoteOffsImmediate inside it) runs on the audio thread;
    everything else on the message thread. The public fields are the hand-off with the editor:
    the atomics may be read or written from either thread without a lock; playbackSequence,
    sequenceLengthSeconds, sequenceBpm and loadedFilePath change only through
    loadPlaybackSequence, so the message thread may read them without a lock.

    Locks. sequenceLock guards playbackSequence and the clock fields (playbackStartTime,
    playbackPosition, nextEventIndex): take it while writing those from the message thread (a seek),
    so that a block running at the same time never overwrites the seek. activeNotesLock guards
    activeNotes (the editor copies the played notes under it). pendingOutputLock guards
    pendingOutput. Order: sequenceLock before activeNotesLock; pendingOutputLock is never held
    together with another. Outside this class take each lock alone, and only for a short copy.
    The audio thread only tries the locks: a block that finds one taken emits nothing, and the
    next block plays what fell due meanwhile.

    A block allocates nothing: it walks at most maxNoteEventsPerBlock note events (a denser
    passage goes on in the next blocks) and remembers at most activeNotesCapacity held notes.

    Editor. The editor lives in the GUI library, which links this one, so it is created through a
    factory that the application installs once at start-up, before any window asks for it:
    @code
    TessaroDetector::TessaroPlugin::setEditorFactory ([] (TessaroDetector::TessaroPlugin& p)
        -> juce::AudioProcessorEditor* { return new corvanta::CorvantaEditor (p); });
    @endcode
    Without a factory createEditor returns nullptr and hasEditor returns false.
*/
class TessaroPlugin : public juce::AudioProcessor
{
public:
    /** A note this player has started and not yet ended. */
    struct ActiveNote
    {
        int channel = 1; // 1..16, of the note-on
        int sourceNote = 0; // as in playbackSequence, before transpose
        int playedNote = 0; // as sent: sourceNote plus the transpose at note-on, clamped to 0..127
    };

    /** A sequence made ready to be played: a sorted, paired copy and the time of its first
        sounding note. Made on any thread, so that a large file's copy need not hold the window. */
    struct PreparedSequence
    {
        juce::MidiMessageSequence sequence;
        double firstNoteOffset = 0.0;
    };

    /** Seconds on a steady clock; the player's position is clock - playbackStartTime. */
    using Clock = std::function<double()>;

    /** Builds the editor for a player; the caller owns the result. */
    using EditorFactory = std::function<juce::AudioProcessorEditor*(TessaroPlugin&)>;

    TessaroPlugin();
    ~TessaroPlugin() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Audio thread: ends every sounding note and sends All Notes Off on channels 1..16,
        straight into midi at sample position 0. Takes activeNotesLock; processBlock, which only
        tries it, does the same through its own path. */
    void sendActiveNoteOffsImmediate (juce::MidiBuffer& midi);

    /** Message thread: restarts the clock at the first note of the loaded sequence. Leaves
        isPlaying alone. */
    void resetPlayback();

    /** Message thread: a time-sorted copy of sequence becomes the one being played, and the next
        block ends whatever the previous one left sounding. Leaves playbackStartTime and isPlaying
        alone; call resetPlayback next to start at the first note. */
    void loadPlaybackSequence (const juce::MidiMessageSequence& sequence,
                               double lengthSeconds,
                               double bpm,
                               const juce::String& path);

    /** Message thread: as loadPlaybackSequence, for a sequence that replaces the one playing
        without a restart: the position moves on by timeShiftSeconds (where the old position
        stands in the new sequence) and nextEventIndex is the first event at or after it, as
        after a seek. All under one hold of sequenceLock, so no block in between plays the new
        sequence from its start. */
    void loadPlaybackSequenceContinuing (const juce::MidiMessageSequence& sequence,
                                         double lengthSeconds,
                                         double bpm,
                                         const juce::String& path,
                                         double timeShiftSeconds);

    /** Any thread: the sorted, paired copy that loadPlaybackSequence would play. */
    static PreparedSequence prepareSequence (const juce::MidiMessageSequence& sequence);

    /** Message thread: loadPlaybackSequence with the copy made beforehand; takes constant time
        whatever the sequence's size. Returns the sequence it replaces, for the caller to free
        where freeing it holds up neither the audio thread nor the window. */
    [[nodiscard]] juce::MidiMessageSequence installSequence (PreparedSequence&& prepared,
                                                             double lengthSeconds,
                                                             double bpm,
                                                             const juce::String& path);

    /** Message thread: loadPlaybackSequenceContinuing with the copy made beforehand. */
    [[nodiscard]] juce::MidiMessageSequence installSequenceContinuing (PreparedSequence&& prepared,
                                                                       double lengthSeconds,
                                                                       double bpm,
                                                                       const juce::String& path,
                                                                       double timeShiftSeconds);

    /** Message thread: moves the clock to fraction of sequenceLengthSeconds under sequenceLock
        (playbackStartTime, playbackPosition := fraction, nextEventIndex := first event at or after
        the seek time, or the event count). Requests nothing else: the caller sets needsAllNotesOff
        and isPlaying as it needs. */
    void seekToFraction (double fraction);

    /** The player's clock, in seconds. */
    double getClockSeconds() const;

    /** Replaces the clock (tests). Call before any block is processed. */
    void setClock (Clock newClock);

    /** The clock the program uses: the high-resolution millisecond counter / 1000. */
    static double systemClockSeconds();

    /** Installs the editor factory (message thread, before any createEditor). */
    static void setEditorFactory (EditorFactory factory);

    // Fields shared with the editor and the audio callback, in this order.
    std::atomic<bool> isPlaying { false };
    std::atomic<bool> hasSequence { false };
    std::atomic<double> playbackPosition { 0.0 };
    std::atomic<double> playbackStartTime { 0.0 };
    std::atomic<int> nextEventIndex { 0 };
    std::atomic<double> sequenceLengthSeconds { 0.0 };
    std::atomic<double> sequenceBpm { corvanta::midiTempo::defaultBpm };
    std::atomic<double> firstNoteOffset { 0.0 };
    std::atomic<float> velocityScale { 1.0f };
    std::atomic<int> transposeSemitones { 0 };
    std::atomic<bool> needsAllNotesOff { false };
    juce::String loadedFilePath;
    juce::MidiMessageSequence playbackSequence;
    std::mutex sequenceLock;
    std::vector<ActiveNote> activeNotes;
    std::mutex activeNotesLock;
    std::atomic<double> currentSampleRate { 44100.0 };
    std::atomic<int> currentBlockSize { 512 };
    std::vector<juce::MidiMessage> pendingOutput;
    std::mutex pendingOutputLock;

    // Room fixed at construction, so that a block never allocates.
    static constexpr int activeNotesCapacity = 16384;
    static constexpr int maxNoteEventsPerBlock = 8192;
    static constexpr int maxEventsWalkedPerBlock = 65536;

    /** The most messages one block writes to its MIDI buffer. */
    static constexpr int maxMessagesPerBlock = 16 + activeNotesCapacity + maxNoteEventsPerBlock;

private:
    struct Release
    {
        int channel;
        int note;
    };

    void advance();
    juce::MidiMessageSequence swapInSequence (PreparedSequence&& prepared,
                                              double lengthSeconds,
                                              double bpm,
                                              const juce::String& path,
                                              std::optional<double> continueWithShift);
    void writeActiveNoteOffs (juce::MidiBuffer& midi);
    int firstEventAtOrAfter (double time) const;
    static EditorFactory& editorFactory();

    Clock clock;

    // Audio-thread scratch lists, kept between blocks so a block does not allocate.
    std::vector<juce::MidiMessage> blockOutput;
    std::vector<ActiveNote> startedNotes;
    std::vector<Release> releases;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessaroPlugin)
};
} // namespace TessaroDetector
