// What the status line says: elapsed and total time, the part heard, the hint.
#include "driver/status_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/score_map_builder.h"
#include "driver/score_text.h"

namespace quintora {
namespace {

constexpr std::uint64_t quarter = 6432;  // words of a quarter note at tempo A0

struct Compiled {
    explicit Compiled(std::string_view score)
        : text(makeScoreText(std::vector<std::uint8_t>(score.begin(), score.end()))),
          compiled(compileScoreWithMap(text)) {}

    std::vector<std::uint8_t> text;
    MappedScore compiled;
};

// Four quarters in an anonymous part, two in part 1A, then part 1A again.
constexpr std::string_view threeParts = "=A0 Q 0 1 2 3 M P1A Q 4 5 M R1A\n";

TEST(PartSpans, TheSoundingPartsInPlayingOrder) {
    Compiled score(threeParts);
    const std::vector<PartSpan> parts = partSpans(*score.compiled.map);
    ASSERT_EQ(parts.size(), 3u);  // the empty list head is left out

    struct Expected {
        std::uint64_t start, words;
        int number;
        std::uint8_t id;
    };

    const Expected expected[] = {
        {0, 4 * quarter, 1, 0},
        {4 * quarter, 2 * quarter, 2, 0x1A},
        {6 * quarter, 2 * quarter, 3, 0x1A},  // the replay: the id of the part it plays
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].start, expected[i].start);
        EXPECT_EQ(parts[i].words, expected[i].words);
        EXPECT_EQ(parts[i].number, expected[i].number);
        EXPECT_EQ(parts[i].id, expected[i].id);
    }
}

TEST(PartSpans, AReplayIsNamedByThePartItPlays) {
    // R01 follows part 02, whose id its header keeps: the line names part 01.
    Compiled score("P01 Q 0 M P02 Q 2 M R01 R02\n");
    const std::vector<PartSpan> parts = partSpans(*score.compiled.map);
    ASSERT_EQ(parts.size(), 4u);
    const std::uint8_t ids[] = {0x01, 0x02, 0x01, 0x02};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].id, ids[i]);
    }
    EXPECT_EQ(statusText(parts[2].start, parts[3].start + parts[3].words, parts, false),
              "0:01 / 0:02  part 3 of 4 (id 01)");
}

TEST(PartSpans, AnEmptyScoreHasNone) {
    Compiled score("");
    EXPECT_TRUE(partSpans(*score.compiled.map).empty());
}

TEST(StatusText, SaysWhereTheSongIs) {
    const std::vector<PartSpan> parts = {{0, 4 * quarter, 1, 0},
                                         {4 * quarter, 2 * quarter, 2, 0x1A},
                                         {6 * quarter, 2 * quarter, 3, 0x1A}};
    const std::uint64_t total = 8 * quarter;  // 4.67 s

    struct Case {
        std::uint64_t heard;
        bool keysStop;
        const char* text;
    };

    const Case cases[] = {
        {0, true, "0:00 / 0:04  part 1 of 3  press any key to stop"},
        {4 * quarter - 1, true, "0:02 / 0:04  part 1 of 3  press any key to stop"},
        {4 * quarter, true, "0:02 / 0:04  part 2 of 3 (id 1A)  press any key to stop"},
        {7 * quarter, false, "0:04 / 0:04  part 3 of 3 (id 1A)"},
        {total + 5000, false, "0:04 / 0:04  part 3 of 3 (id 1A)"},  // never past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        EXPECT_EQ(statusText(c.heard, total, parts, c.keysStop), c.text);
    }
}

TEST(StatusText, ARangeShowsThePlaceInTheSongAndTheMeasures) {
    const std::vector<PartSpan> parts = {{0, 4 * quarter, 1, 0},
                                         {4 * quarter, 4 * quarter, 2, 0x1A}};
    const std::uint64_t total = 8 * quarter;
    // Measures 2 and 3: from the second quarter to the sixth.
    const StatusRange once{quarter, 6 * quarter, 2, 3, false};
    const StatusRange looped{quarter, 6 * quarter, 2, 3, true};
    const StatusRange one{4 * quarter, 6 * quarter, 3, 3, false};

    struct Case {
        std::uint64_t heard;
        const StatusRange& range;
        const char* text;
    };

    const Case cases[] = {
        {0, once, "0:00 / 0:04  part 1 of 2  measures 2-3  press any key to stop"},
        {3 * quarter, once,
         "0:02 / 0:04  part 2 of 2 (id 1A)  measures 2-3  press any key to stop"},
        {9 * quarter, once,
         "0:03 / 0:04  part 2 of 2 (id 1A)  measures 2-3  press any key to stop"},
        // The second pass of a loop is back at the range's start.
        {5 * quarter + 1, looped,
         "0:00 / 0:04  part 1 of 2  measures 2-3, looped  press any key to stop"},
        {0, one, "0:02 / 0:04  part 2 of 2 (id 1A)  measure 3  press any key to stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        EXPECT_EQ(statusText(c.heard, total, parts, true, c.range), c.text);
    }
}

TEST(StatusText, HoursForALongSong) {
    const std::vector<PartSpan> parts = {{0, 11025ull * 3725, 1, 0}};
    EXPECT_EQ(statusText(11025ull * 61, 11025ull * 3725, parts, false),
              "0:01:01 / 1:02:05  part 1 of 1");
}

TEST(StatusText, AnEmptySongHasNoPart) {
    EXPECT_EQ(statusText(0, 0, {}, true), "0:00 / 0:00  press any key to stop");
}

}  // namespace
}  // namespace quintora
