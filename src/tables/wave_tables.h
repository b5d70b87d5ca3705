#pragma once

#include <cstdint>
#include <span>

#include "score/wave_definition.h"

namespace quintora {

// The step between two points of a harmonic table: exactly 3.14159265 / 128,
// a little short of 2*pi / 256, which decides the sign of the samples at
// point 128.
inline constexpr double harmonicStep = 0.024543692578125;

// The argument of the k-th harmonic sine, k = m * point: the product is
// rounded once, as the harmonic sum has always taken it.
inline double harmonicSineArgument(int k) {
    return static_cast<double>(k) * harmonicStep;
}

// The double nearest 1/15; the level is multiplied by it, never divided by 15.
inline constexpr double levelScale = 0.06666666666666667;

// Builds one 256-point table from a definition whose form byte is 1: the sum
// of eight sine harmonics, scaled to the level and floored into -43..42.
// `raw` is the scratch space for the unscaled sums (256 doubles).
void buildHarmonicTable(const WaveDefinition& definition, std::span<double> raw,
                        std::span<std::int8_t> table);

// Builds one 256-point table from a definition of any other form: a shift
// register seeded and tapped by the eight values; samples are 0 or 3 * level.
void buildNoiseTable(const WaveDefinition& definition, std::span<std::int8_t> table);

}  // namespace quintora
