#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvanta
{
/** One SoundFont 2 file played on its first preset, on top of FluidSynth.

    This is the whole surface the piano uses: load, output format, preset names, note on and off
    for preset 0, release of every voice and rendering interleaved stereo floats. MIDI channels
    play no part; every note sounds on preset 0.

    FluidSynth's own reverb and chorus are off and its log is silenced. Its voice pool is fixed
    at far more voices than a preview sounds (voicePoolSize); when it is full, FluidSynth ends
    its least important voice for the new one. A voice can only be taken over once it has been
    rendered, so at most getNoteOnsPerRender note-ons fit between two renders; a caller with
    more in one block renders part of the block first (renderUntilNotesCanStart). Rates outside
    the band FluidSynth renders at are met by rendering inside the band and resampling, so the
    pitch is right at every output rate.

    Everything but the factory, the destructor and setOutput may run on the audio thread;
    none of it locks or allocates.
    @code
    auto font = SoundFontSynth::loadFromFile ("/usr/share/sounds/sf2/TimGM6mb.sf2");
    if (font != nullptr)
    {
        font->setOutput (48000, 0.0f);
        font->noteOn (69, 100.0f / 127.0f);
        font->renderInterleaved (frames.data(), 512);   // 1024 floats: L R L R ...
    }
    @endcode
*/
class SoundFontSynth
{
public:
    /** The file as a SoundFont, or nullptr when it cannot be read as one. */
    static std::unique_ptr<SoundFontSynth> loadFromFile (const juce::String& path);

    /** Closes the SoundFont and frees everything it held. */
    ~SoundFontSynth();

    /** Later renders produce interleaved stereo at this rate (44100 when below 1), with the
        global gain in decibels (0 dB: samples at their recorded level). */
    void setOutput (int sampleRate, float globalGainDb);

    int getPresetCount() const noexcept { return (int) presetNames.size(); }

    /** The preset's name, or nullptr when there is no such preset. */
    const char* getPresetName (int presetIndex) const noexcept;

    /** Starts a new voice of preset 0 for the key; a velocity of 0 or less ends the key. Past
        getNoteOnsPerRender note-ons since the last render the note is dropped: see
        renderUntilNotesCanStart. */
    void noteOn (int key, float velocity);

    /** True while another note-on fits before the next render. */
    bool canStartNote() const noexcept { return noteOnsSinceRender < noteOnsPerRender; }

    /** Renders frames (interleaved, as renderInterleaved) until note-ons fit again or maxFrames
        are written; returns the frames written. */
    int renderUntilNotesCanStart (float* interleaved, int maxFrames);

    /** Note-ons that always fit between two renders: the pool over the most voices one note of
        preset 0 starts. */
    int getNoteOnsPerRender() const noexcept { return noteOnsPerRender; }

    /** Every voice of the key enters its release. */
    void noteOff (int key);

    /** Every voice not yet releasing enters its release. */
    void releaseAllVoices();

    /** Writes 2 x frames interleaved floats (left, right, ...), replacing what was there. */
    void renderInterleaved (float* interleaved, int frames);

    /** Voices currently sounding, releases included. */
    int getActiveVoiceCount() const;

    // FluidSynth sizes its event and finished-voice queues from the pool it is created with,
    // and changing the pool later reallocates on the rendering thread (and a larger one overflows
    // those queues), so the pool is fixed when the SoundFont is loaded. Every note-on scans the
    // whole pool: 7 us per note at 1024 voices, 65 us at 4096. The pool takes 14 MB.
    static constexpr int voicePoolSize = 1024;

private:
    struct Handles;

    explicit SoundFontSynth (std::unique_ptr<Handles>);
    void renderResampled (float* interleaved, int frames);
    void pullSynthFrame();
    int measureVoicesPerNote();

    static constexpr int channelCount = 16;
    // FluidSynth's own block: rendering through a chunk of it tells us when queued events have
    // been taken in.
    static constexpr int chunkFrames = 64;

    std::unique_ptr<Handles> handles;
    std::vector<std::string> presetNames;

    // One bit per channel that holds a sounding note of the key: a second note-on of a key
    // goes to a free channel, so it does not cut the first as FluidSynth does within a channel.
    std::array<std::uint16_t, 128> channelsHoldingKey {};

    double outputRate = 44100.0;
    double synthFramesPerOutputFrame = 1.0; // 1 while FluidSynth renders at the output rate
    double resampleFraction = 0.0;
    std::array<float, 2> previousFrame {}, nextFrame {};
    std::array<float, 2 * chunkFrames> chunk {};
    int chunkRead = 0, chunkFilled = 0;
    int noteOnsSinceRender = 0;
    int noteOnsPerRender = voicePoolSize;

    JUCE_DECLARE_NON_COPYABLE (SoundFontSynth)
};
} // namespace corvanta
