#include "tables/wave_tables.h"

#include <cassert>
#include <cmath>

#include "tables/sound_tables.h"
#include "tables/table_constants.h"

// The samples depend on every rounding step, so the order of operations below
// is the order the sounds were tuned with; the build turns off contraction of
// a multiply and an add into one fused step for this file.

namespace quintora {

void buildHarmonicTable(const WaveDefinition& definition, std::span<double> raw,
                        std::span<std::int8_t> table) {
    assert(raw.size() == waveTableLength && table.size() == waveTableLength);
    double amplitudeSum = 0.0;
    for (int m = 1; m <= 8; ++m) {
        amplitudeSum += definition[static_cast<std::size_t>(m)];
    }
    if (amplitudeSum == 0.0) {
        // No harmonic at all: silence whatever the level (and no division by 0).
        for (std::int8_t& sample : table) {
            sample = 0;
        }
        return;
    }
    for (int point = 0; point < waveTableLength; ++point) {
        double acc = +0.0;
        for (int m = 1; m <= 8; ++m) {
            const double amplitude = definition[static_cast<std::size_t>(m)];
            // The sine of harmonicSineArgument(m * point), looked up.
            const double sine = harmonicSines[static_cast<std::size_t>(m * point)];
            acc = sine * amplitude + acc;
        }
        raw[static_cast<std::size_t>(point)] = acc;
    }
    const double level = definition[9];
    for (std::size_t point = 0; point < table.size(); ++point) {
        const double x = ((level * levelScale) * raw[point]) / amplitudeSum * 42.5;
        // |x| <= 42.5, so the floor always fits a signed byte.
        table[point] = static_cast<std::int8_t>(std::floor(x));
    }
}

void buildNoiseTable(const WaveDefinition& definition, std::span<std::int8_t> table) {
    assert(table.size() == waveTableLength);
    std::uint32_t seed = 0;
    std::uint32_t taps = 0;
    for (std::size_t i = 1; i <= 4; ++i) {
        seed = seed * 16 + definition[i];
        taps = taps * 16 + definition[i + 4];
    }
    const auto loud = static_cast<std::int8_t>(3 * definition[9]);
    // The register keeps all 32 bits: bits shifted past bit 15 linger and keep
    // the reload test from firing until they have left bit 31.
    std::uint32_t r = seed;
    for (std::int8_t& sample : table) {
        if (r == 0) {
            r = taps;
        }
        r <<= 1;  // modulo 2^32: the top bit is lost on purpose
        if (r & 0x10000u) {
            r ^= taps;
        }
        sample = (r & 0x8000u) ? loud : std::int8_t{0};
    }
}

}  // namespace quintora
