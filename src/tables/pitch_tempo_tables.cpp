#include "tables/pitch_tempo_tables.h"

#include <cassert>
#include <cmath>

#include "tables/portable_math.h"
#include "tables/sound_tables.h"
#include "tables/table_constants.h"

namespace quintora {

namespace {

constexpr double twelfth = 0.08333333333333333;      // the double nearest 1/12
constexpr double phasePerHertz = 5.944308390022676;  // the double nearest 65536/11025
constexpr std::uint32_t tempoStep = 215;             // tempo table step, in 1/256 samples
constexpr std::uint32_t tempoLimit = tempoStep * tempoTableSize;  // 27520

}  // namespace

double pitchExponentArgument(int n) {
    assert(n >= 1 && n <= temperedPitchCount);
    return (static_cast<double>(n + 2) * naturalLogOf2) * twelfth + naturalLogOf27Point5;
}

void buildPitchTable(std::span<std::uint16_t> table) {
    assert(table.size() == pitchTableSize);
    table[0] = 0;
    for (int n = 1; n <= temperedPitchCount; ++n) {
        // The pitch in Hz, e^pitchExponentArgument(n), rounded to the nearest phase unit.
        const auto i = static_cast<std::size_t>(n);
        const double v = pitchExponentials[i - 1] * phasePerHertz + 0.5;
        table[i] = static_cast<std::uint16_t>(std::floor(v));
    }
    std::uint32_t e = 48;
    for (std::size_t k = 0; k < 16; ++k) {
        table[73 + k] = static_cast<std::uint16_t>(e);
        e += e >> 1;  // times 1.5, the half rounded down
    }
}

void buildTempoTable(std::span<std::uint8_t> table) {
    assert(table.size() == tempoTableSize);
    std::size_t k = 0;
    for (std::uint32_t c = 0; c < tempoLimit; c += tempoStep, ++k) {
        const std::uint32_t samples = c >> 8;
        table[k] = static_cast<std::uint8_t>(samples == 0 ? 1 : samples);  // never 0
    }
}

}  // namespace quintora
