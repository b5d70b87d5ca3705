// A measure's numbers: in playing order, and as written.
#include "compiler/measure_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "compiler/score_map_builder.h"
#include "driver/score_text.h"

namespace quintora {
namespace {

ScoreMap mapOf(std::string_view score) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(score.data());
    const std::vector<std::uint8_t> text =
        makeScoreText(std::span<const std::uint8_t>(bytes, score.size()));
    return std::move(*compileScoreWithMap(text).map);
}

TEST(MeasureNumbers, PlayingOrderAndWritten) {
    struct Case {
        std::string score;
        std::vector<std::uint32_t> heard;    // map.measures() index of each measure heard
        std::vector<std::uint32_t> written;  // by map.measures() index
    };

    const std::vector<Case> cases = {
        {"P01 Q 0 M\nP02 Q 2 M\nR01\nR02\nP Q 4 M\n", {0, 1, 0, 1, 2}, {1, 2, 3}},
        // Each pass of a repeat group compiles its measures again.
        {"(Q 0 M Q 2 MB )1 Q 4 M", {0, 1, 2, 3, 4}, {1, 2, 1, 2, 3}},
        // The jump back in the middle of a measure: it ends on a bar line read before.
        {"Q 0 (Q 1 M Q 2 )1 Q 3 M", {0, 1, 2}, {1, 1, 2}},
        // Written after a replay, heard nowhere.
        {"P01 Q 0 M R01 Q 4 M", {0, 0}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        const ScoreMap map = mapOf(c.score);
        const std::vector<HeardMeasure> heard = heardMeasures(map);
        const std::vector<std::uint32_t> first = firstHeardNumbers(map);
        std::vector<std::uint32_t> measures;
        for (const HeardMeasure& measure : heard) {
            measures.push_back(measure.measure);
            // A hearing's first number and its offset give each measure's number.
            const MapPart& part = map.parts()[measure.part];
            EXPECT_EQ(measure.number, first[measure.part] + measure.measure -
                                          map.frameLists()[part.frameList].firstMeasure);
        }
        EXPECT_EQ(measures, c.heard);
        EXPECT_EQ(writtenMeasureNumbers(map), c.written);
    }
}

}  // namespace
}  // namespace quintora
