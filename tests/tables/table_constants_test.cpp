#include "tables/table_constants.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "tables/pitch_tempo_tables.h"
#include "tables/portable_math.h"
#include "tables/wave_tables.h"

namespace quintora {
namespace {

std::uint64_t bitsOf(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// The constants against the functions they stand for, at every argument the
// tables can reach, evaluated in this build (the source test compares the
// text; this compares the values the compiler made of it).
TEST(TableConstants, EveryHarmonicSineIsThePortableSine) {
    for (int k = 0; k < harmonicSineCount; ++k) {
        SCOPED_TRACE(testing::Message() << "k " << k);
        const double slow = portableSin(harmonicSineArgument(k));
        EXPECT_EQ(bitsOf(harmonicSines[static_cast<std::size_t>(k)]), bitsOf(slow));
    }
}

TEST(TableConstants, EveryPitchExponentialIsThePortableExponential) {
    for (int n = 1; n <= temperedPitchCount; ++n) {
        SCOPED_TRACE(testing::Message() << "n " << n);
        const double slow = portableExp(pitchExponentArgument(n));
        EXPECT_EQ(bitsOf(pitchExponentials[static_cast<std::size_t>(n - 1)]), bitsOf(slow));
    }
}

}  // namespace
}  // namespace quintora
