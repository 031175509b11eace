/*
 * Maps a MIDI percussion note to one of thirteen fixed voice parameter rows. typeForNote picks a
 * type number from the key map, or by range when the map has none, and that number indexes
 * voiceTypes directly.
 */
#include "playback/DrumVoiceTable.h"

namespace corvanta
{
namespace
{
    // Each row's position must equal its type field, because the type number is used as the index.
    // With the engine's 0.001 cutoff, a closed hi-hat's 0.95 decay lasts about 135 samples and an
    // open hi-hat's 0.997 about 2300.
    constexpr DrumVoiceParameters voiceTypes[] = {
        // type, base Hz, tone, noise, decay, sweep, high-passed noise
        { 0, 150.0f, 1.0f, 0.1f, 0.9985f, 0.97f, false }, // kick
        { 1, 180.0f, 0.6f, 0.7f, 0.995f, 0.99f, false }, // snare
        { 2, 6000.0f, 0.1f, 0.9f, 0.95f, 1.0f, true }, // closed and pedal hi-hat
        { 3, 5000.0f, 0.1f, 0.9f, 0.997f, 1.0f, true }, // open hi-hat
        { 4, 100.0f, 0.9f, 0.2f, 0.997f, 0.995f, false }, // floor toms
        { 5, 150.0f, 0.9f, 0.2f, 0.996f, 0.995f, false }, // low toms
        { 6, 200.0f, 0.9f, 0.2f, 0.995f, 0.995f, false }, // high toms
        { 7, 3000.0f, 0.3f, 0.8f, 0.9995f, 0.9999f, true }, // crash, china, splash
        { 8, 4000.0f, 0.4f, 0.6f, 0.999f, 1.0f, true }, // ride, ride bell
        { 9, 1000.0f, 0.2f, 0.9f, 0.992f, 1.0f, false }, // hand clap
        { 10, 800.0f, 0.7f, 0.5f, 0.98f, 0.99f, false }, // side stick
        { 11, 560.0f, 1.0f, 0.05f, 0.9985f, 1.0f, false }, // cowbell
        { 12, 8000.0f, 0.0f, 1.0f, 0.985f, 1.0f, false }, // tambourine, cabasa, maracas
    };

    int typeForNote (int note) noexcept
    {
        switch (note)
        {
            case 35:
            case 36:
                return 0;
            case 38:
            case 40:
                return 1;
            case 42:
            case 44:
                return 2;
            case 46:
                return 3;
            case 41:
            case 43:
                return 4;
            case 45:
            case 47:
                return 5;
            case 48:
            case 50:
                return 6;
            case 49:
            case 52:
            case 55:
            case 57:
                return 7;
            case 51:
            case 53:
            case 59:
                return 8;
            case 39:
                return 9;
            case 37:
                return 10;
            case 56:
                return 11;
            case 54:
            case 69:
            case 70:
                return 12;
            default:
                break;
        }

        // Unlisted notes fall back by range: 31 gives a kick, 58 a low tom and 81 a closed hi-hat.
        // Negative numbers also give a kick, so the index is always from 0 to 12.
        if (note < 40)
            return 0;
        if (note < 50)
            return 1;
        if (note < 60)
            return 5;
        return 2;
    }
} // namespace

const DrumVoiceParameters& drumVoiceParametersForNote (int noteNumber) noexcept
{
    // The reference points into a static table, so it stays valid for the life of the program.
    return voiceTypes[typeForNote (noteNumber)];
}
} // namespace corvanta
