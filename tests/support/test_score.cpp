#include "support/test_score.h"

#include <gtest/gtest.h>

#include <span>

#include "driver/score_text.h"

namespace quintora::testing {

TestScore::TestScore(std::string_view score) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(score.data());
    text_ = makeScoreText(std::span<const std::uint8_t>(bytes, score.size()));
    result_ = std::make_unique<CompiledScore>();
    compilation_ = std::make_unique<Compilation>(text_, *result_);
}

TestScore& TestScore::compile() {
    try {
        compilation_->run();
    } catch (const CompileError& error) {
        ADD_FAILURE() << "unexpected error " << errorNumber(error.code) << " at line " << error.line
                      << " col " << error.column;
    }
    return *this;
}

CompileError TestScore::compileError() {
    try {
        compilation_->run();
    } catch (const CompileError& error) {
        return error;
    }
    ADD_FAILURE() << "the score compiled without an error";
    return CompileError{};
}

std::vector<CompiledPart> TestScore::parts() const {
    return walkPartList(arena());
}

std::vector<Frame> TestScore::firstPartFrames() const {
    std::vector<CompiledPart> list = parts();
    if (list.size() < 2) {
        ADD_FAILURE() << "the part list has no part after the list head";
        return {};
    }
    return list[1].frames;
}

std::vector<Frame> frameList(const ScoreArena& arena, std::uint32_t offset) {
    std::vector<Frame> frames;
    while (true) {
        if (offset >= arenaSize) {
            ADD_FAILURE() << "frame list runs past the arena at " << offset;
            return frames;
        }
        // Only the duration byte of a terminator is part of the score.
        if (arena.bytes[offset] == 0) {
            return frames;
        }
        if (offset + frameSize > arenaSize) {
            ADD_FAILURE() << "frame at " << offset << " does not fit in the arena";
            return frames;
        }
        frames.push_back(arena.frame(offset));
        offset += frameSize;
    }
}

void expectFrames(const std::vector<Frame>& actual, const std::vector<ExpectedFrame>& expected) {
    ASSERT_EQ(actual.size(), expected.size()) << "number of frames";
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(actual[i].duration, expected[i].duration);
        for (std::size_t slot = 0; slot < 5; ++slot) {
            EXPECT_EQ(actual[i].pitch[slot], expected[i].pitch[slot]) << "slot " << slot;
        }
    }
}

std::vector<CompiledPart> walkPartList(const ScoreArena& arena) {
    std::vector<CompiledPart> parts;
    std::uint32_t offset = 0;
    // Headers only ever point forward, so a list longer than this is a loop.
    const std::size_t maxHeaders = arenaSize / partHeaderSize;
    while (true) {
        if (offset + partHeaderSize > arenaSize || parts.size() > maxHeaders) {
            ADD_FAILURE() << "part list broken at header offset " << offset;
            return parts;
        }
        CompiledPart part;
        part.offset = offset;
        part.header = arena.header(offset);
        part.frames = frameList(arena, part.header.frames);
        parts.push_back(part);
        if (part.header.next == 0) {
            return parts;
        }
        if (part.header.next <= offset) {
            ADD_FAILURE() << "header at " << offset << " points back to " << part.header.next;
            return parts;
        }
        offset = part.header.next;
    }
}

}  // namespace quintora::testing
