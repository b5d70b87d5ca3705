#include "tables/pitch_tempo_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "audio/voice_mixer.h"
#include "score/wave_definition.h"
#include "support/sound_support.h"
#include "tables/sound_tables.h"

namespace quintora {
namespace {

SoundTables builtTables() {
    SoundTables tables;
    buildSoundTables(defaultWaveDefinitions, tables);
    return tables;
}

TEST(PitchTable, KnownEntries) {
    struct Case {
        const char* what;
        int first;
        std::vector<int> values;
    };

    const std::array<Case, 6> cases{{
        {"rest", 0, {0}},
        {"octave 1, C1 to B1", 1, {194, 206, 218, 231, 245, 259, 275, 291, 309, 327, 346, 367}},
        {"C4", 37, {1555}},
        {"A4 at 440 Hz rounds down: 2615.4957", 46, {2615}},
        {"B4", 48, {2936}},
        {"octave 6, C6 to B6",
         61,
         {6221, 6591, 6983, 7398, 7838, 8304, 8797, 9321, 9875, 10462, 11084, 11743}},
    }};
    const SoundTables tables = builtTables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(tables.pitchTable[static_cast<std::size_t>(c.first) + i], c.values[i])
                << "entry " << c.first + static_cast<int>(i);
        }
    }
}

TEST(PitchTable, FixedPitchesAreAnIntegerSeriesOfRatioOneAndAHalf) {
    // 243 + 121 = 364: the half is rounded down.
    const std::array<int, 16> expected{48,   72,   108,  162,  243,  364,  546,   819,
                                       1228, 1842, 2763, 4144, 6216, 9324, 13986, 20979};
    const SoundTables tables = builtTables();
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(tables.pitchTable[73 + k], expected[k]) << "entry " << 73 + k;
    }
}

TEST(PitchTable, TemperedEntriesAreTheNearestPhaseIncrement) {
    // No entry lies near a rounding boundary, so an independent evaluation in
    // long double must agree with the fixed double sequence everywhere.
    const SoundTables tables = builtTables();
    for (int n = 1; n <= 72; ++n) {
        const long double hertz = 27.5L * std::pow(2.0L, (n + 2) / 12.0L);
        const auto expected = static_cast<int>(std::floor(hertz * 65536.0L / 11025.0L + 0.5L));
        EXPECT_EQ(tables.pitchTable[static_cast<std::size_t>(n)], expected) << "entry " << n;
    }
}

TEST(TempoTable, KnownEntries) {
    struct Case {
        int tempo;
        int samplesPerTick;
    };

    // Entries 0, 1 and 2 compute to 0, 0 and 1 and are all held at 1.
    const std::array<Case, 10> cases{{
        {0, 1},
        {1, 1},
        {2, 1},
        {3, 2},
        {4, 3},
        {5, 4},
        {6, 5},
        {7, 5},
        {96, 80},
        {127, 106},
    }};
    const SoundTables tables = builtTables();
    for (const Case& c : cases) {
        EXPECT_EQ(tables.tempoTable[static_cast<std::size_t>(c.tempo)], c.samplesPerTick)
            << "tempo " << c.tempo;
    }
}

TEST(TempoTable, EveryEntryIsTheStepSumInWholeSamplesAndNeverZero) {
    const SoundTables tables = builtTables();
    for (int k = 0; k < tempoTableSize; ++k) {
        const int expected = std::max(1, (215 * k) >> 8);
        EXPECT_EQ(tables.tempoTable[static_cast<std::size_t>(k)], expected) << "tempo " << k;
    }
}

// A score that sets neither tempo nor unit: a tick lasts 80 x 2 = 160 words,
// so a quarter note (48 ticks) is 7,680 words, about 0.7 seconds.
TEST(TempoTable, ADefaultQuarterNoteLasts7680Words) {
    const testing::CompiledText score("Q 0\n");
    EXPECT_EQ(score.map->totalWords(), 7680u);
}

}  // namespace
}  // namespace quintora
