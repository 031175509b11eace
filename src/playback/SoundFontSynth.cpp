#include "playback/SoundFontSynth.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace corvanta
{
namespace
{
    void silenceFluidSynthLog()
    {
        static const bool silenced = []
        {
            for (int level = 0; level < LAST_LOG_LEVEL; ++level)
                fluid_set_log_function (level, nullptr, nullptr);
            return true;
        }();
        juce::ignoreUnused (silenced);
    }

    // FluidSynth would also take DLS files through libinstpatch; only SoundFont 2 is wanted.
    bool hasSoundFontHeader (const juce::String& path)
    {
        if (! juce::File::isAbsolutePath (path))
            return false;

        juce::FileInputStream in { juce::File (path) };
        if (! in.openedOk())
            return false;

        char header[12] = {};
        if (in.read (header, sizeof (header)) != (int) sizeof (header))
            return false;

        return std::equal (header, header + 4, "RIFF") && std::equal (header + 8, header + 12, "sfbk");
    }

    // FluidSynth tries every loader it has, libinstpatch's among them, on a file its own
    // SoundFont loader rejects, and libinstpatch complains on standard error about broken
    // files. Our loader is reached through a name no other loader can open (/dev/null is no
    // folder) and reads the real path behind it.
    constexpr const char privateNamePrefix[] = "/dev/null/corvanta-soundfont";

    void* openFile (const char* name)
    {
        constexpr size_t prefixLength = sizeof (privateNamePrefix) - 1;
        if (name == nullptr || std::strncmp (name, privateNamePrefix, prefixLength) != 0)
            return nullptr;
        return std::fopen (name + prefixLength, "rb");
    }

    int readFile (void* buffer, fluid_long_long_t count, void* handle)
    {
        if (count < 0)
            return FLUID_FAILED;
        return std::fread (buffer, 1, (size_t) count, (std::FILE*) handle) == (size_t) count ? FLUID_OK : FLUID_FAILED;
    }

    int seekFile (void* handle, fluid_long_long_t offset, int origin)
    {
        return fseeko ((std::FILE*) handle, (off_t) offset, origin) == 0 ? FLUID_OK : FLUID_FAILED;
    }

    int closeFile (void* handle)
    {
        return std::fclose ((std::FILE*) handle) == 0 ? FLUID_OK : FLUID_FAILED;
    }

    fluid_long_long_t tellFile (void* handle)
    {
        return (fluid_long_long_t) ftello ((std::FILE*) handle);
    }

    // FluidSynth decodes the sample data on an OpenMP thread team whose threads then idle for
    // the life of the process. The program keeps to its two threads: while loading, the team
    // is one thread, the loading one. FluidSynth brings the OpenMP runtime, so its entry
    // points are looked up rather than linked.
    class OneOpenMpThread
    {
    public:
        OneOpenMpThread()
        {
            if (setThreads != nullptr && getThreads != nullptr)
            {
                previous = getThreads();
                setThreads (1);
            }
        }

        ~OneOpenMpThread()
        {
            if (setThreads != nullptr && getThreads != nullptr)
                setThreads (previous);
        }

    private:
        using SetThreads = void (*) (int);
        using GetThreads = int (*)();
        SetThreads setThreads = reinterpret_cast<SetThreads> (dlsym (RTLD_DEFAULT, "omp_set_num_threads"));
        GetThreads getThreads = reinterpret_cast<GetThreads> (dlsym (RTLD_DEFAULT, "omp_get_max_threads"));
        int previous = 1;
    };

    int loadSoundFont (fluid_synth_t* synth, fluid_settings_t* settings, const juce::String& path)
    {
        auto* loader = new_fluid_defsfloader (settings);
        if (loader == nullptr)
            return FLUID_FAILED;

        fluid_sfloader_set_callbacks (loader, openFile, readFile, seekFile, tellFile, closeFile);
        fluid_synth_add_sfloader (synth, loader); // the synth owns it from here

        const auto privateName = juce::String (privateNamePrefix) + path;
        const OneOpenMpThread oneThread;
        return fluid_synth_sfload (synth, privateName.toRawUTF8(), 0);
    }

    struct PresetEntry
    {
        int bank = 0, program = 0;
        std::string name;
    };
} // namespace

struct SoundFontSynth::Handles
{
    ~Handles()
    {
        if (synth != nullptr)
            delete_fluid_synth (synth);
        if (settings != nullptr)
            delete_fluid_settings (settings);
    }

    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    double minimumRate = 8000.0, maximumRate = 96000.0;
    double renderRate = 44100.0;
};

std::unique_ptr<SoundFontSynth> SoundFontSynth::loadFromFile (const juce::String& path)
{
    silenceFluidSynthLog();

    if (! hasSoundFontHeader (path))
        return nullptr;

    auto handles = std::make_unique<Handles>();
    handles->settings = new_fluid_settings();
    if (handles->settings == nullptr)
        return nullptr;

    auto* settings = handles->settings;
    fluid_settings_setint (settings, "synth.reverb.active", 0);
    fluid_settings_setint (settings, "synth.chorus.active", 0);
    fluid_settings_setint (settings, "synth.polyphony", voicePoolSize);
    fluid_settings_setint (settings, "synth.cpu-cores", 1); // no threads of its own
    fluid_settings_setint (settings, "synth.threadsafe-api", 0); // callers never overlap
    fluid_settings_setint (settings, "synth.lock-memory", 0);
    fluid_settings_setnum (settings, "synth.sample-rate", 44100.0);
    fluid_settings_setnum (settings, "synth.gain", 1.0);
    fluid_settings_getnum_range (settings, "synth.sample-rate", &handles->minimumRate, &handles->maximumRate);

    handles->synth = new_fluid_synth (settings);
    if (handles->synth == nullptr)
        return nullptr;

    auto* synth = handles->synth;
    const int fontId = loadSoundFont (synth, settings, path);
    if (fontId == FLUID_FAILED)
        return nullptr;

    std::vector<PresetEntry> presets;
    if (auto* font = fluid_synth_get_sfont_by_id (synth, fontId))
    {
        fluid_sfont_iteration_start (font);
        while (auto* preset = fluid_sfont_iteration_next (font))
        {
            const char* name = fluid_preset_get_name (preset);
            presets.push_back ({ fluid_preset_get_banknum (preset), fluid_preset_get_num (preset), name != nullptr ? name : "" });
        }
    }

    // Preset 0 is the lowest bank and program, whatever order the file lists them in.
    std::stable_sort (presets.begin(), presets.end(), [] (const PresetEntry& a, const PresetEntry& b)
                      { return std::tie (a.bank, a.program) < std::tie (b.bank, b.program); });

    if (! presets.empty())
    {
        for (int channel = 0; channel < channelCount; ++channel)
        {
            fluid_synth_set_channel_type (synth, channel, CHANNEL_TYPE_MELODIC);
            fluid_synth_program_select (synth, channel, fontId, presets.front().bank, presets.front().program);
        }
    }

    std::unique_ptr<SoundFontSynth> result (new SoundFontSynth (std::move (handles)));
    for (auto& preset : presets)
        result->presetNames.push_back (std::move (preset.name));
    if (! presets.empty())
        result->noteOnsPerRender = std::max (1, voicePoolSize / result->measureVoicesPerNote());
    return result;
}

SoundFontSynth::SoundFontSynth (std::unique_ptr<Handles> h)
    : handles (std::move (h)) {}

SoundFontSynth::~SoundFontSynth() = default;

void SoundFontSynth::setOutput (int sampleRate, float globalGainDb)
{
    outputRate = sampleRate < 1 ? 44100.0 : (double) sampleRate;

    // FluidSynth clamps its rate to a band; outside it, render at a whole multiple or
    // fraction of the output rate inside the band and resample.
    double synthRate = outputRate;
    if (outputRate > handles->maximumRate)
        synthRate = outputRate / std::ceil (outputRate / handles->maximumRate);
    else if (outputRate < handles->minimumRate)
        synthRate = outputRate * std::ceil (handles->minimumRate / outputRate);

#if JUCE_GCC || JUCE_CLANG
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    // Its replacement, a new synth, would reload the whole SoundFont on every device start.
    if (handles->renderRate != synthRate)
    {
        fluid_synth_set_sample_rate (handles->synth, (float) synthRate);
        handles->renderRate = synthRate;
    }
#if JUCE_GCC || JUCE_CLANG
    #pragma GCC diagnostic pop
#endif

    synthFramesPerOutputFrame = synthRate / outputRate;
    resampleFraction = 0.0;
    previousFrame = {};
    nextFrame = {};
    chunkRead = chunkFilled = 0;

    const float gain = std::pow (10.0f, globalGainDb / 20.0f);
    fluid_synth_set_gain (handles->synth, std::isfinite (gain) ? juce::jlimit (0.0f, 10.0f, gain) : 1.0f);
}

int SoundFontSynth::measureVoicesPerNote()
{
    // Every key at a few velocities (zones may split by either), each sounding alone; the
    // renders in between let FluidSynth free the voices again.
    auto* synth = handles->synth;
    int most = 1;

    for (int key = 0; key < 128; ++key)
    {
        for (int velocity : { 1, 64, 127 })
        {
            const int before = fluid_synth_get_active_voice_count (synth);
            fluid_synth_noteon (synth, 0, key, velocity);
            most = std::max (most, fluid_synth_get_active_voice_count (synth) - before);
            fluid_synth_all_sounds_off (synth, 0);
            fluid_synth_write_float (synth, chunkFrames, chunk.data(), 0, 2, chunk.data(), 1, 2);
        }
    }

    for (int i = 0; i < 4 && fluid_synth_get_active_voice_count (synth) > 0; ++i)
        fluid_synth_write_float (synth, chunkFrames, chunk.data(), 0, 2, chunk.data(), 1, 2);

    chunk.fill (0.0f);
    return most;
}

const char* SoundFontSynth::getPresetName (int presetIndex) const noexcept
{
    if (presetIndex < 0 || presetIndex >= (int) presetNames.size())
        return nullptr;
    return presetNames[(size_t) presetIndex].c_str();
}

void SoundFontSynth::noteOn (int key, float velocity)
{
    if (key < 0 || key > 127)
        return;

    if (! (velocity > 0.0f))
    {
        noteOff (key);
        return;
    }

    // Beyond this, FluidSynth has no voice it may take over before the next render.
    if (! canStartNote())
        return;
    ++noteOnsSinceRender;

    auto& holding = channelsHoldingKey[(size_t) key];
    int channel = 0;
    while (channel < channelCount && (holding & (1u << channel)) != 0)
        ++channel;
    if (channel == channelCount)
        channel = 0; // sixteen of the key at once: the one on channel 0 gives way

    const int midiVelocity = juce::jlimit (1, 127, (int) std::lround (velocity * 127.0f));
    fluid_synth_noteon (handles->synth, channel, key, midiVelocity);
    holding = (std::uint16_t) (holding | (1u << channel));
}

void SoundFontSynth::noteOff (int key)
{
    if (key < 0 || key > 127)
        return;

    auto& holding = channelsHoldingKey[(size_t) key];
    for (int channel = 0; channel < channelCount; ++channel)
        if ((holding & (1u << channel)) != 0)
            fluid_synth_noteoff (handles->synth, channel, key);
    holding = 0;
}

void SoundFontSynth::releaseAllVoices()
{
    for (int channel = 0; channel < channelCount; ++channel)
        fluid_synth_all_notes_off (handles->synth, channel);
    channelsHoldingKey.fill (0);
}

void SoundFontSynth::renderInterleaved (float* interleaved, int frames)
{
    if (interleaved == nullptr || frames <= 0)
        return;

    if (synthFramesPerOutputFrame != 1.0)
    {
        renderResampled (interleaved, frames);
        return;
    }

    for (int i = 0; i < frames; ++i)
    {
        pullSynthFrame();
        interleaved[2 * i] = nextFrame[0];
        interleaved[2 * i + 1] = nextFrame[1];
    }
}

int SoundFontSynth::renderUntilNotesCanStart (float* interleaved, int maxFrames)
{
    int frames = 0;
    while (! canStartNote() && frames < maxFrames)
    {
        renderInterleaved (interleaved + 2 * frames, 1);
        ++frames;
    }
    return frames;
}

void SoundFontSynth::renderResampled (float* interleaved, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const auto t = (float) resampleFraction;
        interleaved[2 * i] = previousFrame[0] + (nextFrame[0] - previousFrame[0]) * t;
        interleaved[2 * i + 1] = previousFrame[1] + (nextFrame[1] - previousFrame[1]) * t;

        resampleFraction += synthFramesPerOutputFrame;
        while (resampleFraction >= 1.0)
        {
            resampleFraction -= 1.0;
            previousFrame = nextFrame;
            pullSynthFrame();
        }
    }
}

void SoundFontSynth::pullSynthFrame()
{
    if (chunkRead == chunkFilled)
    {
        fluid_synth_write_float (handles->synth, chunkFrames, chunk.data(), 0, 2, chunk.data(), 1, 2);
        chunkRead = 0;
        chunkFilled = chunkFrames;
        noteOnsSinceRender = 0;
    }

    nextFrame = { chunk[(size_t) (2 * chunkRead)], chunk[(size_t) (2 * chunkRead + 1)] };
    ++chunkRead;
}

int SoundFontSynth::getActiveVoiceCount() const
{
    return fluid_synth_get_active_voice_count (handles->synth);
}
} // namespace corvanta
