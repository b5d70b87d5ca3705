#pragma once

#include <array>
#include <cstdint>

#include "score/score_arena.h"
#include "score/wave_definition.h"

namespace quintora {

inline constexpr int waveTableLength = 256;
inline constexpr int pitchTableSize = 89;  // 0 rest, 1..72 tempered, 73..88 fixed
inline constexpr int tempoTableSize = 128;

// Everything the mixer reads, built once from the waveform definitions.
struct SoundTables {
    // Table w occupies samples 256*w .. 256*w+255.
    std::array<std::int8_t, waveCount * waveTableLength> waveTables{};
    std::array<std::uint16_t, pitchTableSize> pitchTable{};  // phase increment per sample
    std::array<std::uint8_t, tempoTableSize> tempoTable{};   // samples per tick per tempo unit
};

// Builds the five wavetables, then the pitch and tempo tables. All floating
// point of the system happens here, in double precision, in a fixed order.
// Throws std::bad_alloc if the scratch block cannot be had.
void buildSoundTables(const WaveDefinitions& definitions, SoundTables& tables);

// The five wavetables alone, as buildSoundTables makes them.
void buildWaveTables(const WaveDefinitions& definitions,
                     std::array<std::int8_t, waveCount * waveTableLength>& waveTables);

// Output words (samples) one frame lasts: samples per tick for the part's
// tempo, times ticks, times the tempo unit. At most 106 * 255 * 16 = 432,480.
inline std::uint32_t frameWords(const SoundTables& tables, const PartHeader& header,
                                const Frame& frame) {
    return std::uint32_t{tables.tempoTable[header.tempo % tempoTableSize]} * frame.duration *
           header.tempoUnit;
}

}  // namespace quintora
