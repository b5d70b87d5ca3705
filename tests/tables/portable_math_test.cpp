#include "tables/portable_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "tables/sound_tables.h"
#include "tables/wave_tables.h"

namespace quintora {
namespace {

std::uint64_t bitsOf(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// The sounds were made with glibc's sine, exponential and logarithm, so the
// tests that compare with the host's functions mean something on glibc
// only. Other C libraries differ (wine's sine loses bits near the multiples
// of pi); there the committed table listing is the reference.
#if defined(__GLIBC__)
constexpr bool hostIsTheReference = true;
#else
constexpr bool hostIsTheReference = false;
#endif

constexpr const char* notTheReference =
    "the C library is not glibc; TableListing covers this build";

// At k = 246 the exact sine (-0.24298018659563862224) lies 0.011 units in the
// last place from the midpoint between two doubles. glibc's x86-64 sine on a
// processor with fused multiply-add rounds it to the farther one; its generic
// code, like the portable sine, gives the nearer one. No harmonic table of
// any definition depends on which of the two it is (every definition was
// tried), so both give the same sound; the listing pins the nearer one.
constexpr int hardSineArgument = 246;
constexpr std::uint64_t hardSineBits = 0xbfcf19f989808b1dULL;

TEST(PortableMath, SineIsTheHostSineAtEveryWavetableArgument) {
    if (!hostIsTheReference) {
        GTEST_SKIP() << notTheReference;
    }
    // The wavetables take sin(double(m * point) * harmonicStep) for m = 1..8
    // and point = 0..255: k = m * point covers 0..2040.
    for (int k = 0; k <= 8 * (waveTableLength - 1); ++k) {
        SCOPED_TRACE(testing::Message() << "k " << k);
        const double x = static_cast<double>(k) * harmonicStep;
        const std::uint64_t ours = bitsOf(portableSin(x));
        const std::uint64_t host = bitsOf(std::sin(x));
        if (k == hardSineArgument) {
            EXPECT_EQ(ours, hardSineBits);
            EXPECT_TRUE(host == hardSineBits || host == hardSineBits + 1) << std::hex << host;
        } else {
            EXPECT_EQ(ours, host) << std::hexfloat << portableSin(x) << " " << std::sin(x);
        }
    }
}

TEST(PortableMath, ExponentialIsTheHostExponentialAtEveryPitchArgument) {
    if (!hostIsTheReference) {
        GTEST_SKIP() << notTheReference;
    }
    constexpr double twelfth = 0.08333333333333333;  // as in the pitch table
    for (int n = 1; n <= 72; ++n) {
        SCOPED_TRACE(testing::Message() << "entry " << n);
        const double x =
            (static_cast<double>(n + 2) * naturalLogOf2) * twelfth + naturalLogOf27Point5;
        EXPECT_EQ(bitsOf(portableExp(x)), bitsOf(std::exp(x)))
            << std::hexfloat << portableExp(x) << " " << std::exp(x);
    }
}

TEST(PortableMath, LogarithmsAreTheHostLogarithms) {
    if (!hostIsTheReference) {
        GTEST_SKIP() << notTheReference;
    }
    EXPECT_EQ(bitsOf(naturalLogOf2), bitsOf(std::log(2.0)));
    EXPECT_EQ(bitsOf(naturalLogOf27Point5), bitsOf(std::log(27.5)));
}

// How far apart two finite doubles of the same sign are, in units in the last place.
std::uint64_t ulpsApart(double a, double b) {
    const std::uint64_t x = bitsOf(a);
    const std::uint64_t y = bitsOf(b);
    return x > y ? x - y : y - x;
}

TEST(PortableMath, AwayFromTheTablesBothStayWithinOneUnitInTheLastPlace) {
    if (!hostIsTheReference) {
        GTEST_SKIP() << notTheReference;
    }
    // Every quadrant and both signs of the sine, and the exponential across
    // its whole range: the reductions hold beyond the arguments above.
    for (int i = -4000; i <= 4000; ++i) {
        const double x = static_cast<double>(i) * 0.0371 + 0.001;
        SCOPED_TRACE(testing::Message() << std::hexfloat << x);
        EXPECT_LE(ulpsApart(portableSin(x), std::sin(x)), 1u);
    }
    for (int i = -700; i <= 700; ++i) {
        const double x = static_cast<double>(i) * 0.99;
        SCOPED_TRACE(testing::Message() << std::hexfloat << x);
        EXPECT_LE(ulpsApart(portableExp(x), std::exp(x)), 1u);
    }
    EXPECT_EQ(bitsOf(portableSin(0.0)), bitsOf(0.0));
    EXPECT_EQ(portableExp(0.0), 1.0);
}

}  // namespace
}  // namespace quintora
