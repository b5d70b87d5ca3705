/*
 * Prints, in a fixed order, floating-point inputs and results followed by the integer tables built
 * from the default waveforms. The loops recompute the arguments with the same constants instead of
 * reading them back, so a difference can be traced to an argument, a function or a table.
 */
#include "table_listing.h"

#include <bit>
#include <cstdint>
#include <string>

#include "score/wave_definition.h"
#include "tables/portable_math.h"
#include "tables/sound_tables.h"
#include "tables/wave_tables.h"

namespace quintora {

namespace {

// With 256 points the largest product is 8 * 255 = 2040; the + 1 makes room for k = 0.
constexpr int sineArguments = 8 * (waveTableLength - 1) + 1;  // m * point, 0..2040
constexpr int temperedPitches = 72;
constexpr double twelfth = 0.08333333333333333;  // as in the pitch table

// The 64 bits of a double as 16 hex digits: no library's printf is involved.
std::string bits(double value) {
    const auto word = std::bit_cast<std::uint64_t>(value);
    std::string text(16, '0');
    for (int i = 0; i < 16; ++i) {
        // Digit i counts from the low end, so it lands at 15 - i; 1.0 gives 3ff0000000000000.
        text[static_cast<std::size_t>(15 - i)] = "0123456789abcdef"[(word >> (4 * i)) & 0xFu];
    }
    return text;
}

}  // namespace

void writeTableListing(std::ostream& out) {
    for (int k = 0; k < sineArguments; ++k) {
        const double x = static_cast<double>(k) * harmonicStep;
        out << "sin " << k << ' ' << bits(x) << ' ' << bits(portableSin(x)) << '\n';
    }
    out << "log 2 " << bits(naturalLogOf2) << '\n';
    out << "log 27.5 " << bits(naturalLogOf27Point5) << '\n';
    for (int n = 1; n <= temperedPitches; ++n) {
        // Keep this grouping, since another order may round differently. For n = 10 it is about ln
        // 55.
        const double x =
            (static_cast<double>(n + 2) * naturalLogOf2) * twelfth + naturalLogOf27Point5;
        out << "exp " << n << ' ' << bits(x) << ' ' << bits(portableExp(x)) << '\n';
    }
    SoundTables tables;
    buildSoundTables(defaultWaveDefinitions, tables);
    for (std::size_t n = 0; n < tables.pitchTable.size(); ++n) {
        out << "pitch " << n << ' ' << tables.pitchTable[n] << '\n';
    }
    for (std::size_t t = 0; t < tables.tempoTable.size(); ++t) {
        // The int keeps a byte-sized entry from printing as a character.
        out << "tempo " << t << ' ' << int{tables.tempoTable[t]} << '\n';
    }
    for (std::size_t i = 0; i < tables.waveTables.size(); i += 16) {
        out << "wave " << i / waveTableLength << ' ' << i % waveTableLength;
        for (std::size_t j = i; j < i + 16; ++j) {
            out << ' ' << int{tables.waveTables[j]};
        }
        out << '\n';
    }
}

}  // namespace quintora
