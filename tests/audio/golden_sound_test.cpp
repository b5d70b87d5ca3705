// The sound of every example score, pinned by a checksum of its output words.
// Scores are kept for years and must keep sounding the same: a change in the
// compiler, the tables or the mixer that moves a single sample shows up here.
// If an example itself is rewritten, its line below is updated with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compiler/compile_score.h"
#include "driver/score_text.h"
#include "support/sound_support.h"
#include "tables/sound_tables.h"

namespace quintora {
namespace {

// FNV-1a over the words as the device gets them: low (left) byte first.
std::uint64_t checksum(const std::vector<std::uint16_t>& words) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint16_t word : words) {
        for (std::uint8_t byte :
             {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)}) {
            hash = (hash ^ byte) * 1099511628211ull;
        }
    }
    return hash;
}

struct GoldenSound {
    const char* example;
    std::uint64_t words;
    std::uint64_t checksum;
};

constexpr GoldenSound goldenSounds[] = {
#include "golden_sounds.inc"
};

TEST(GoldenSound, EveryExampleSoundsAsItAlwaysHas) {
    for (const GoldenSound& golden : goldenSounds) {
        SCOPED_TRACE(golden.example);
        const std::string path = std::string(QUINTORA_EXAMPLES_DIR) + "/" + golden.example;
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << path;
        const std::vector<std::uint8_t> raw{std::istreambuf_iterator<char>(file), {}};
        const std::vector<std::uint8_t> text = makeScoreText(raw);
        const std::unique_ptr<CompiledScore> score = compileScore(text);
        auto tables = std::make_unique<SoundTables>();
        buildSoundTables(score->waveDefinitions, *tables);

        const testing::Rendered rendered = testing::renderThroughTestDevice(score->arena, *tables);
        EXPECT_EQ(rendered.outcome, RenderOutcome::Finished);
        EXPECT_EQ(rendered.words.size(), golden.words);
        EXPECT_EQ(checksum(rendered.words), golden.checksum)
            << "printed for an update: {\"" << golden.example << "\", " << rendered.words.size()
            << "u, 0x" << std::hex << checksum(rendered.words) << "ull},";
        // The plain one-sample-at-a-time model gives the very same words.
        EXPECT_EQ(rendered.words, testing::modelWords(score->arena, *tables));
    }
}

}  // namespace
}  // namespace quintora
