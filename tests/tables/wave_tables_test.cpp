/*
 * Fills waveform tables from ten-value definitions and compares the samples with numbers worked
 * out beforehand. Small helpers call the single-table builders for one definition at a time, while
 * other tests go through buildSoundTables and look at its joined array; one test checks that both
 * ways agree. Form 1 in the first value selects a harmonic table and other values select noise,
 * and the helpers leave that choice to their caller.
 */
#include "tables/wave_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "score/wave_definition.h"
#include "tables/sound_tables.h"

namespace quintora {
namespace {

using Table = std::array<std::int8_t, waveTableLength>;

Table harmonic(const WaveDefinition& definition) {
    // The builder works in a buffer of doubles that the caller supplies, one per point. A new one
    // for each call keeps values of an earlier table out of this one.
    std::vector<double> raw(waveTableLength);
    Table table{};
    buildHarmonicTable(definition, raw, table);
    return table;
}

Table noise(const WaveDefinition& definition) {
    Table table{};
    buildNoiseTable(definition, table);
    return table;
}

// A noise definition from its seed, taps and level as the score writes them.
WaveDefinition noiseDefinition(std::uint16_t seed, std::uint16_t taps, std::uint8_t level) {
    // Each 16-bit number is spread over four values, highest digit first: taps 0xB400 become 11,
    // 4, 0, 0 in d[5] to d[8]. The shift binds tighter than the &, so no inner parentheses are
    // needed. Form 0 marks noise.
    WaveDefinition d{};
    d[0] = 0;
    for (int i = 0; i < 4; ++i) {
        d[1 + i] = static_cast<std::uint8_t>(seed >> (12 - 4 * i) & 0xF);
        d[5 + i] = static_cast<std::uint8_t>(taps >> (12 - 4 * i) & 0xF);
    }
    d[9] = level;
    return d;
}

// Expected samples of one table: its first eight points, the three quarter points, and both
// extremes with the first point at which each occurs.
struct DefaultTableCase {
    int table;
    std::array<int, 8> first;
    int at64, at128, at192;
    int minimum, minimumAt, maximum, maximumAt;
};

// The five default waveforms, point by point where the values are known.
constexpr std::array<DefaultTableCase, 5> defaultCases{{
    {0, {0, 3, 6, 9, 12, 14, 17, 19}, 5, -1, -6, -29, 240, 28, 14},
    {1, {0, 3, 7, 10, 14, 17, 20, 23}, 3, 0, -4, -37, 240, 36, 15},
    {2, {0, 2, 4, 6, 8, 10, 11, 13}, 20, 0, -20, -20, 140, 20, 64},
    {3, {0, 1, 3, 4, 6, 7, 9, 10}, 17, -1, -18, -23, 177, 22, 73},
    {4, {0, 2, 5, 7, 10, 12, 15, 17}, 3, -1, -4, -29, 239, 28, 17},
}};

TEST(WaveTables, DefaultDefinitionsGiveTheKnownSamples) {
    SoundTables tables;
    buildSoundTables(defaultWaveDefinitions, tables);
    for (const DefaultTableCase& c : defaultCases) {
        SCOPED_TRACE(testing::Message() << "table " << c.table);
        // The tables lie end to end in one array, so table 3 starts at 3 * 256 = 768.
        const std::int8_t* t = tables.waveTables.data() + c.table * waveTableLength;
        for (int point = 0; point < 8; ++point) {
            EXPECT_EQ(t[point], c.first[static_cast<std::size_t>(point)]) << "point " << point;
        }
        EXPECT_EQ(t[64], c.at64);
        EXPECT_EQ(t[128], c.at128);
        EXPECT_EQ(t[192], c.at192);
        // std::min_element and max_element find the first point of the extreme.
        const std::int8_t* low = std::min_element(t, t + waveTableLength);
        const std::int8_t* high = std::max_element(t, t + waveTableLength);
        EXPECT_EQ(*low, c.minimum);
        EXPECT_EQ(low - t, c.minimumAt);
        EXPECT_EQ(*high, c.maximum);
        EXPECT_EQ(high - t, c.maximumAt);
    }
}

TEST(WaveTables, BuildSoundTablesMatchesTheSingleTableBuilders) {
    WaveDefinitions definitions = defaultWaveDefinitions;
    // Two of the five definitions become noise, so both kinds are built in one call and a table
    // written at a wrong offset shows up next to one of the other kind.
    definitions[1] = noiseDefinition(0x0000, 0xB400, 15);
    definitions[4] = noiseDefinition(0x8001, 0x0002, 9);
    SoundTables tables;
    buildSoundTables(definitions, tables);
    for (std::size_t w = 0; w < definitions.size(); ++w) {
        SCOPED_TRACE(testing::Message() << "table " << w);
        // The helpers don't look at the form, so the test has to make the same choice as
        // buildSoundTables.
        const Table expected =
            definitions[w][0] == 1 ? harmonic(definitions[w]) : noise(definitions[w]);
        EXPECT_TRUE(std::equal(
            expected.begin(), expected.end(),
            tables.waveTables.begin() + static_cast<std::ptrdiff_t>(w * waveTableLength)));
    }
}

TEST(WaveTables, FormOtherThanOneIsNoise) {
    // 0x53 and 255 are here so that a check for form 0 alone would not pass as the test for noise.
    for (std::uint8_t form : {0, 2, 0x53, 255}) {
        SCOPED_TRACE(testing::Message() << "form " << int{form});
        WaveDefinitions definitions = defaultWaveDefinitions;
        definitions[0] = noiseDefinition(0x0000, 0xB400, 15);
        definitions[0][0] = form;
        SoundTables tables;
        buildSoundTables(definitions, tables);
        // This noise starts with a loud sample, three times the level: 3 * 15 = 45. That tells the
        // two kinds apart at a single point.
        EXPECT_EQ(tables.waveTables[0], 45);  // a harmonic table is 0 at point 0
    }
}

TEST(WaveTables, ScalingIsEvaluatedInTheFixedOrder) {
    // Table 2 at point 64: raw 24.0 and x exactly 20.0; at 192, x is
    // -19.999999999999993, which floors to -20 (not -19 as -20.0 + tiny would).
    const Table t = harmonic(defaultWaveDefinitions[2]);
    EXPECT_EQ(t[64], 20);
    EXPECT_EQ(t[192], -20);
}

TEST(WaveTables, PointZeroOfEveryHarmonicTableIsZero) {
    for (std::size_t w = 0; w < defaultWaveDefinitions.size(); ++w) {
        SCOPED_TRACE(testing::Message() << "table " << w);
        // The sine of 0 is exactly 0 for each harmonic, so no rounding can move this sample.
        EXPECT_EQ(harmonic(defaultWaveDefinitions[w])[0], 0);
    }
}

TEST(WaveTables, PointHalfwayTakesTheSignOfTheTinySum) {
    struct Case {
        const char* what;
        WaveDefinition definition;
        int at128;
    };

    // Half way through the table both sines would be 0 in exact arithmetic, but the rounded
    // argument leaves a tiny remainder. Scaling rounds down, so a remainder just below 0 gives -1
    // and one just above gives 0. Rounding to nearest or towards 0 would lose the difference.
    const std::array<Case, 2> cases{{
        {"only harmonic 2", {1, 0, 15, 0, 0, 0, 0, 0, 0, 15}, -1},
        {"only harmonic 1", {1, 15, 0, 0, 0, 0, 0, 0, 0, 15}, 0},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(harmonic(c.definition)[128], c.at128);
    }
}

TEST(WaveTables, PureFundamentalAtFullLevelSpansTheWholeRange) {
    const Table t = harmonic({1, 15, 0, 0, 0, 0, 0, 0, 0, 15});
    // Rounding down makes the range lopsided: 42.5 becomes 42, while -42.5 becomes -43.
    EXPECT_EQ(t[64], 42);    // x = 42.5
    EXPECT_EQ(t[192], -43);  // x = -42.5
    EXPECT_EQ(*std::min_element(t.begin(), t.end()), -43);
    EXPECT_EQ(*std::max_element(t.begin(), t.end()), 42);
}

TEST(WaveTables, SilentDefinitionsGiveAllZeroTables) {
    struct Case {
        const char* what;
        WaveDefinition definition;
    };

    // The cases reach silence in different ways: a level of 0 with sound in the rest, full level
    // with nothing to scale, and a noise register with neither seed nor taps to fill it.
    const std::array<Case, 5> cases{{
        {"harmonic at level 0", {1, 14, 15, 10, 5, 4, 14, 0, 0, 0}},
        {"harmonic without harmonics, full level", {1, 0, 0, 0, 0, 0, 0, 0, 0, 15}},
        {"noise at level 0", noiseDefinition(0x0000, 0xB400, 0)},
        {"noise with seed 0 and taps 0", noiseDefinition(0x0000, 0x0000, 15)},
        {"noise with all values 0 and form 0", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Table t = c.definition[0] == 1 ? harmonic(c.definition) : noise(c.definition);
        EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](std::int8_t s) { return s == 0; }));
    }
}

TEST(WaveTables, NoiseWithSeedZeroReloadsFromTheTapsFirst) {
    const Table t = noise(noiseDefinition(0x0000, 0xB400, 15));
    // The first sample is already loud although the seed is 0, which shows that the taps are
    // loaded before point 0 is written and not after it.
    const std::array<int, 9> expected{45, 0, 0, 0, 0, 45, 0, 0, 45};
    for (std::size_t point = 0; point < expected.size(); ++point) {
        EXPECT_EQ(t[point], expected[point]) << "point " << point;
    }
}

// The points that are not 0, in order.
std::vector<int> loudPoints(const Table& t) {
    // A silent table gives an empty list, so a caller must check for that before it asks for the
    // first point.
    std::vector<int> points;
    for (int point = 0; point < waveTableLength; ++point) {
        if (t[static_cast<std::size_t>(point)] != 0) {
            points.push_back(point);
        }
    }
    return points;
}

TEST(WaveTables, NoiseWithoutTapsSoundsOnceAsTheSeedBitPasses) {
    const Table t = noise(noiseDefinition(0x0001, 0x0000, 7));
    // Comparing the whole list also proves that the sound does not come back in the remaining
    // points.
    EXPECT_EQ(loudPoints(t), std::vector<int>{14});
    // Three times the level again: 3 * 7 = 21.
    EXPECT_EQ(t[14], 21);
}

TEST(WaveTables, NoiseRegisterKeepsItsHighBits) {
    // The first shift leaves bits 0..15 at 0 but bit 16 set: the register is
    // reloaded only once that bit has left bit 31. A 16-bit register would
    // sound at point 14 instead.
    const Table t = noise(noiseDefinition(0x8001, 0x0002, 15));
    const std::vector<int> points = loudPoints(t);
    // Calling front() on an empty vector is undefined, so the test has to stop here if the table
    // is silent.
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front(), 30);
    EXPECT_EQ(t[30], 45);
}

TEST(WaveTables, SamplesStayInTheirRanges) {
    // Every harmonic definition with one amplitude at 15 and a level of 15,
    // and a spread of noise definitions.
    for (std::size_t m = 1; m <= 8; ++m) {
        SCOPED_TRACE(testing::Message() << "harmonic " << m);
        WaveDefinition d{1, 0, 0, 0, 0, 0, 0, 0, 0, 15};
        // Amplitudes sit at indexes 1 to 8, so the harmonic's number is also its index.
        d[m] = 15;
        const Table t = harmonic(d);
        // The bounds are those of the pure fundamental at full level, -43 and 42.
        EXPECT_GE(*std::min_element(t.begin(), t.end()), -43);
        EXPECT_LE(*std::max_element(t.begin(), t.end()), 42);
    }
    for (std::uint16_t seed : {0x0001, 0x1234, 0xFFFF}) {
        for (std::uint16_t taps : {0x0000, 0xB400, 0xFFFF}) {
            SCOPED_TRACE(testing::Message() << std::hex << seed << " " << taps);
            const Table t = noise(noiseDefinition(seed, taps, 15));
            // Noise has two sample values, silence and three times the level, so a range check
            // alone would be too weak here.
            EXPECT_TRUE(
                std::all_of(t.begin(), t.end(), [](std::int8_t s) { return s == 0 || s == 45; }));
        }
    }
}

}  // namespace
}  // namespace quintora
