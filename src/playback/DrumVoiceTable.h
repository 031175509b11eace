#pragma once

namespace corvanta
{
/** The sound of one drum voice type: a sine tone and white noise under one exponential decay.
    Decay and sweep are factors per sample. */
struct DrumVoiceParameters
{
    int type;
    float baseFrequency;
    float toneMix;
    float noiseMix;
    float decay;
    float sweep;
    bool highPassedNoise;
};

/** The voice type for a note number, after the General MIDI percussion key map. Notes the
    map has no row for fall back by range: below 40 a kick, 40 to 49 a snare, 50 to 59 a low
    tom, 60 and above a closed hi-hat. */
const DrumVoiceParameters& drumVoiceParametersForNote (int noteNumber) noexcept;
} // namespace corvanta
