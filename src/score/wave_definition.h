#pragma once

#include <array>
#include <cstdint>

namespace quintora {

inline constexpr int waveCount = 5;

// One waveform definition: byte 0 the form (1 harmonic, anything else noise),
// bytes 1..8 eight values 0..15, byte 9 the level 0..15.
using WaveDefinition = std::array<std::uint8_t, 10>;
using WaveDefinitions = std::array<WaveDefinition, waveCount>;

// The rows a score starts with; "J" overwrites one.
inline constexpr WaveDefinitions defaultWaveDefinitions{{
    {1, 14, 15, 10, 5, 4, 14, 0, 0, 14},
    {1, 4, 8, 15, 8, 15, 2, 0, 0, 15},
    {1, 14, 0, 5, 0, 15, 0, 0, 0, 10},
    {1, 15, 4, 0, 8, 0, 0, 0, 0, 11},
    {1, 4, 15, 2, 8, 1, 4, 0, 0, 13},
}};

}  // namespace quintora
