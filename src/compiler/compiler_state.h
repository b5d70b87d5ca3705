#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "score/wave_definition.h"

namespace quintora {

inline constexpr int voiceCount = 5;

// How a note without a sign counts its degree ("*", "@", "_"). The value is
// the note code's direction and class bits that such a note starts from.
enum class NoteMode : std::uint8_t {
    Upward = 0x00,
    Downward = 0x80,
    FixedPitch = 0x60,
};

// For each layout row, the output slot of voice 0..4. Every row is a
// permutation of the five slots; slots 0 and 1 are the left channel.
inline constexpr std::array<std::array<std::uint8_t, voiceCount>, 10> voiceLayoutTable{{
    {0, 1, 2, 3, 4},
    {0, 2, 1, 3, 4},
    {2, 0, 1, 3, 4},
    {0, 2, 3, 1, 4},
    {2, 0, 3, 1, 4},
    {2, 3, 0, 1, 4},
    {0, 2, 3, 4, 1},
    {2, 0, 3, 4, 1},
    {2, 3, 0, 4, 1},
    {2, 3, 4, 0, 1},
}};

// Semitone number (1 = C1) of each of the 42 scale steps: six octaves of the
// major scale from C.
inline constexpr std::array<std::int32_t, 42> scaleTable = [] {
    constexpr std::array<std::int32_t, 7> major{1, 3, 5, 6, 8, 10, 12};
    std::array<std::int32_t, 42> table{};
    for (std::size_t s = 0; s < table.size(); ++s) {
        table[s] = 12 * static_cast<std::int32_t>(s / 7) + major[s % 7];
    }
    return table;
}();

// Every setting the compiler carries from one token to the next, with its
// initial value. One per compilation.
struct CompilerState {
    std::int32_t repeatCount = 0;  // -1: group open, count not yet read; 0: none pending
    std::size_t repeatStart = 0;   // read position just behind the latest "("
    std::uint8_t currentVoice = 0;
    std::uint8_t optionFlags = 0;  // bit 0: accidentals per voice; bit 1: next "M" keeps them
    std::uint8_t noteDuration = 1;
    NoteMode noteMode = NoteMode::Upward;
    std::int8_t transposition = 0;
    std::uint8_t voiceLayout = 0;
    std::array<std::int8_t, voiceCount> voiceTranspose{};
    std::array<std::int8_t, 7> keySignature{};
    std::uint8_t partId = 0;
    std::array<std::uint8_t, voiceCount> voiceWave{3, 3, 3, 3, 3};
    std::uint8_t tempoUnit = 2;
    std::uint8_t tempo = 96;
    std::uint32_t partFrames = 16;  // arena offset of the frame list of the next header
    WaveDefinitions waveDefinitions = defaultWaveDefinitions;
    std::array<std::array<std::int8_t, 7>, voiceCount> measureAccidentals{};
};

}  // namespace quintora
