// The part list: parts, references, and what each header records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/part_boundaries.h"
#include "support/test_score.h"

namespace quintora {
namespace {

using testing::CompiledPart;
using testing::TestScore;

using Waves = std::array<std::uint8_t, 5>;
constexpr Waves allD{3, 3, 3, 3, 3};

// A header as a test expects it; `frames` is the number of frames it plays
// and `sameFramesAs` the index of an earlier header it shares them with.
struct ExpectedPart {
    int id;
    std::size_t frames;
    int tempo = 96;
    Waves waves = allD;
    int tempoUnit = 2;
    int sameFramesAs = -1;
};

void checkPartList(const std::string& text, const std::vector<ExpectedPart>& expected) {
    SCOPED_TRACE("score \"" + text + "\"");
    TestScore score(text);
    score.compile();
    const std::vector<CompiledPart> parts = score.parts();
    ASSERT_EQ(parts.size(), expected.size() + 1) << "headers after the list head";
    EXPECT_TRUE(parts[0].frames.empty()) << "the list head is always empty";
    EXPECT_EQ(parts[0].header.frames, 16u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("part " + std::to_string(i + 1));
        const CompiledPart& part = parts[i + 1];
        const ExpectedPart& want = expected[i];
        EXPECT_EQ(part.header.id, want.id);
        EXPECT_EQ(part.frames.size(), want.frames);
        EXPECT_EQ(part.header.tempo, want.tempo);
        EXPECT_EQ(part.header.tempoUnit, want.tempoUnit);
        EXPECT_EQ(part.header.waves, want.waves);
        if (want.sameFramesAs >= 0) {
            EXPECT_EQ(part.header.frames, parts[want.sameFramesAs + 1].header.frames);
        } else {
            EXPECT_EQ(part.header.frames, part.offset + 16) << "own frames follow the slot";
        }
    }
}

TEST(PartList, Boundaries) {
    // An empty text still closes one part.
    checkPartList("", {{0, 0}});
    checkPartList("Q024V2-7M", {{0, 3}});
    // A 0xFF inside the text ends it there.
    checkPartList(
        "0\xFF"
        "1",
        {{0, 1}});
    // A score that begins with P01: an empty part without id comes first.
    checkPartList("P01 0", {{0, 0}, {1, 1}});
    // "P" with a space or a line end, and P00, are anonymous; they never
    // collide, and the digits after the space are notes.
    checkPartList("P 12P00 3P\n45", {{0, 0}, {0, 2}, {0, 1}, {0, 2}});
    checkPartList("PFF 0", {{0, 0}, {255, 1}});
    // A reference shares the frames; it keeps the id of the last "P".
    checkPartList("P01 0 R01 R01",
                  {{0, 0}, {1, 1}, {1, 1, 96, allD, 2, 1}, {1, 1, 96, allD, 2, 1}});
    checkPartList("P01 0P02 1R01", {{0, 0}, {1, 1}, {2, 1}, {2, 1, 96, allD, 2, 1}});
}

TEST(PartList, HeadersRecordTheSettingsAtTheirClose) {
    // A tempo written just before P02 is that of the part P02 closes, too.
    checkPartList("P01 0 =40 P02 1", {{0, 0}, {1, 1, 32}, {2, 1, 32}});
    // Waveform, tempo unit and tempo written after the last note still count.
    checkPartList("0YBNT=FE", {{0, 1, 127, {1, 3, 3, 3, 3}, 16}});
    // A reference has its own settings, not those of the part it replays.
    checkPartList("P01 0 R01 =20 YA NI", {{0, 0}, {1, 1}, {1, 1, 16, {0, 3, 3, 3, 3}, 4, 1}});
    // The waves are placed by the layout in force at the close.
    checkPartList("Z2 YA V2YB V3YC V4YD V5YE 0", {{0, 1, 96, {1, 2, 0, 3, 4}}});
}

TEST(PartList, NotesAfterAReferenceAreNeverPlayed) {
    TestScore score("P01 0 R01 1");
    score.compile();
    const auto parts = score.parts();
    ASSERT_EQ(parts.size(), 4u);
    // Part 01's slot is at 44 with its frame at 60; the reference's slot is
    // at 72, and the note 1 went to 88, where no header points.
    EXPECT_EQ(parts[2].offset, 44u);
    EXPECT_EQ(parts[3].offset, 72u);
    EXPECT_EQ(parts[3].header.frames, 60u);
    const Frame orphan = score.arena().frame(88);
    EXPECT_EQ(orphan.duration, 1);
    EXPECT_EQ(orphan.pitch[0], 39);
    EXPECT_EQ(score.arena().bytes[94], 0) << "the orphan frames are terminated";
    for (const auto& part : parts) {
        EXPECT_NE(part.header.frames, 88u);
    }
}

TEST(PartList, AZInTheMiddleOfAPart) {
    // Frames keep the layout of their flush; the header takes the last one.
    TestScore score("V2YB V1 0V2 1M Z1 0V2 1");
    score.compile();
    const auto parts = score.parts();
    ASSERT_EQ(parts.size(), 2u);
    testing::expectFrames(parts[1].frames, {{1, {37, 39, 0, 0, 0}}, {1, {37, 0, 39, 0, 0}}});
    EXPECT_EQ(parts[1].header.waves, (Waves{3, 3, 1, 3, 3}));
}

TEST(PartList, FindPartOnACompiledList) {
    TestScore score("P01 0 R01 P02");
    score.compile();
    // Two headers carry id 1: the part itself and its reference.
    EXPECT_EQ(score.arena().findPart(1), std::optional<std::uint32_t>(44));
    EXPECT_EQ(score.arena().findPart(2), std::optional<std::uint32_t>(94));
    EXPECT_EQ(score.arena().findPart(3), std::nullopt);
}

}  // namespace
}  // namespace quintora
