// The arena: byte layout of headers and frames, the layout at the start of
// compilation, fillPartHeader and findPart.
#include "score/score_arena.h"

#include <gtest/gtest.h>

#include "compiler/part_boundaries.h"
#include "support/test_score.h"

namespace quintora {
namespace {

using testing::TestScore;

TEST(ScoreArena, HeaderAndFrameByteLayout) {
    ScoreArena arena;
    PartHeader header;
    header.next = 0x0001F2E3;
    header.id = 0x45;
    header.waves = {0, 1, 2, 3, 4};
    header.tempoUnit = 16;
    header.tempo = 127;
    header.frames = 0x00000A0B;
    arena.writeHeader(100, header);
    const std::array<std::uint8_t, 16> expected{0xE3, 0xF2, 0x01, 0x00, 0x45, 0,    1, 2,
                                                3,    4,    16,   127,  0x0B, 0x0A, 0, 0};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(arena.bytes[100 + i], expected[i]) << "byte " << i;
    }
    EXPECT_EQ(arena.bytes[99], 0);
    EXPECT_EQ(arena.bytes[116], 0);
    const PartHeader read = arena.header(100);
    EXPECT_EQ(read.next, header.next);
    EXPECT_EQ(read.id, header.id);
    EXPECT_EQ(read.waves, header.waves);
    EXPECT_EQ(read.tempoUnit, header.tempoUnit);
    EXPECT_EQ(read.tempo, header.tempo);
    EXPECT_EQ(read.frames, header.frames);

    arena.setNext(100, 0x00030405);
    EXPECT_EQ(arena.header(100).next, 0x00030405u);
    EXPECT_EQ(arena.bytes[104], 0x45) << "setNext writes the four bytes of next only";

    // Frames at any byte offset, no alignment; the last one ends the arena.
    const std::uint8_t frameBytes[6] = {48, 37, 25, 0, 73, 88};
    for (std::uint32_t offset : {7u, static_cast<std::uint32_t>(arenaSize - 6)}) {
        SCOPED_TRACE("frame at " + std::to_string(offset));
        std::copy(std::begin(frameBytes), std::end(frameBytes), arena.bytes.begin() + offset);
        const Frame frame = arena.frame(offset);
        EXPECT_EQ(frame.duration, 48);
        EXPECT_EQ(frame.pitch, (std::array<std::uint8_t, 5>{37, 25, 0, 73, 88}));
    }
}

TEST(ScoreArena, StartOfCompilation) {
    TestScore score("");
    Compilation& c = score.compilation();
    EXPECT_EQ(c.arena.currentHeader, 0u);
    EXPECT_EQ(c.arena.nextHeaderSlot, 22u);
    EXPECT_EQ(c.arena.writeCursor, 38u);
    EXPECT_EQ(c.state.partFrames, 16u);
    c.arena.bytes[16] = 0xAA;  // the terminator must really be written
    startPartList(c);
    const PartHeader head = c.arena.header(0);
    EXPECT_EQ(head.next, 0u);
    EXPECT_EQ(head.id, 0);
    EXPECT_EQ(head.waves, (std::array<std::uint8_t, 5>{3, 3, 3, 3, 3}));
    EXPECT_EQ(head.tempoUnit, 2);
    EXPECT_EQ(head.tempo, 96);
    EXPECT_EQ(head.frames, 16u);
    EXPECT_EQ(c.arena.bytes[16], 0);
    EXPECT_EQ(c.state.partFrames, 38u);
    EXPECT_EQ(c.arena.nextHeaderSlot, 22u);
    EXPECT_EQ(c.arena.writeCursor, 38u);
}

TEST(ScoreArena, FillPartHeaderPlacesWavesByTheLayout) {
    struct Case {
        std::uint8_t layout;
        std::array<std::uint8_t, 5> waves;
    };

    const std::vector<Case> cases{
        {0, {0, 1, 2, 3, 4}}, {2, {1, 2, 0, 3, 4}}, {5, {2, 3, 0, 1, 4}}, {9, {3, 4, 0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout));
        TestScore score("");
        Compilation& compilation = score.compilation();
        compilation.state.voiceLayout = c.layout;
        compilation.state.voiceWave = {0, 1, 2, 3, 4};
        compilation.state.partId = 9;
        compilation.state.tempoUnit = 8;
        compilation.state.tempo = 50;
        compilation.state.partFrames = 1234;
        compilation.arena.bytes[200] = 0x77;  // a stale next must be cleared
        fillPartHeader(compilation, 200);
        const PartHeader header = compilation.arena.header(200);
        EXPECT_EQ(header.next, 0u);
        EXPECT_EQ(header.id, 9);
        EXPECT_EQ(header.waves, c.waves);
        EXPECT_EQ(header.tempoUnit, 8);
        EXPECT_EQ(header.tempo, 50);
        EXPECT_EQ(header.frames, 1234u);
    }
}

TEST(ScoreArena, FindPartReturnsTheFirstHeaderInListOrder) {
    ScoreArena arena;
    auto put = [&arena](std::uint32_t offset, std::uint8_t id, std::uint32_t next) {
        PartHeader header;
        header.id = id;
        header.next = next;
        arena.writeHeader(offset, header);
    };
    put(0, 0, 22);
    put(22, 5, 60);
    put(60, 7, 100);
    put(100, 5, 0);
    // A header outside the list is never found.
    put(200, 9, 0);
    EXPECT_EQ(arena.findPart(5), std::optional<std::uint32_t>(22));
    EXPECT_EQ(arena.findPart(7), std::optional<std::uint32_t>(60));
    EXPECT_EQ(arena.findPart(9), std::nullopt);
    EXPECT_EQ(arena.findPart(1), std::nullopt);
}

TEST(ScoreArena, AFirstPartOfThreeFrames) {
    TestScore score("Q024V2-7P 0");
    score.compile();
    const ScoreArena& arena = score.arena();
    EXPECT_EQ(arena.header(0).next, 22u);
    EXPECT_EQ(arena.header(22).frames, 38u);
    EXPECT_EQ(arena.frame(38).duration, 48);
    EXPECT_EQ(arena.frame(44).duration, 48);
    EXPECT_EQ(arena.frame(50).duration, 48);
    EXPECT_EQ(arena.bytes[56], 0) << "terminator";
    EXPECT_EQ(arena.header(22).next, 62u);
    EXPECT_EQ(arena.header(62).frames, 78u);
    EXPECT_EQ(arena.frame(78).duration, 48);
    EXPECT_EQ(arena.frame(78).pitch[0], 37);
    EXPECT_EQ(arena.bytes[84], 0) << "second part's terminator";
    EXPECT_EQ(arena.header(62).next, 0u);
    EXPECT_EQ(arena.writeCursor, 106u);  // 84 + 6 for the terminator, + 16 for a slot
}

}  // namespace
}  // namespace quintora
