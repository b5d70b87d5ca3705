#include "table_constants_source.h"

#include <bit>
#include <cstdint>
#include <string>

#include "tables/pitch_tempo_tables.h"
#include "tables/portable_math.h"
#include "tables/table_constants.h"
#include "tables/wave_tables.h"

namespace quintora {

namespace {

// A double as a hex floating literal: "0.0" or [-]0x1.<13 digits>p<exponent>.
// The tables' results are all zero or normal.
std::string hexLiteral(double value) {
    const auto word = std::bit_cast<std::uint64_t>(value);
    const bool negative = (word >> 63) != 0;
    const auto biased = static_cast<int>((word >> 52) & 0x7FFu);
    const std::uint64_t fraction = word & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0 && fraction == 0) {
        return negative ? "-0.0" : "0.0";
    }
    std::string digits(13, '0');
    for (int i = 0; i < 13; ++i) {
        digits[static_cast<std::size_t>(12 - i)] = "0123456789abcdef"[(fraction >> (4 * i)) & 0xFu];
    }
    const int exponent = biased - 1023;
    return std::string(negative ? "-" : "") + "0x1." + digits + "p" + (exponent < 0 ? "" : "+") +
           std::to_string(exponent);
}

template <typename Value>
void writeArray(std::ostream& out, const char* name, int count, Value value) {
    out << "const std::array<double, " << count << "> " << name << "{{\n";
    for (int i = 0; i < count; ++i) {
        out << (i % 3 == 0 ? "    " : " ") << hexLiteral(value(i)) << ',';
        out << (i % 3 == 2 || i + 1 == count ? "\n" : "");
    }
    out << "}};\n";
}

}  // namespace

void writeTableConstantsSource(std::ostream& out) {
    out << "// Written by quintora-table-constants from the portable sine and exponential;\n"
           "// do not edit (see table_constants.h). tables.constants_source checks it.\n"
           "#include \"tables/table_constants.h\"\n"
           "\n"
           "namespace quintora {\n"
           "\n"
           "// clang-format off\n"
           "\n"
           "// portableSin(harmonicSineArgument(k)), k = 0..2040, three to a line.\n";
    writeArray(out, "harmonicSines", harmonicSineCount,
               [](int k) { return portableSin(harmonicSineArgument(k)); });
    out << "\n// portableExp(pitchExponentArgument(n)), n = 1..72.\n";
    writeArray(out, "pitchExponentials", temperedPitchCount,
               [](int i) { return portableExp(pitchExponentArgument(i + 1)); });
    out << "\n// clang-format on\n"
           "\n"
           "}  // namespace quintora\n";
}

}  // namespace quintora
