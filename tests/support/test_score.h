#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "compiler/compile_error.h"
#include "compiler/compile_score.h"
#include "score/score_arena.h"

namespace quintora::testing {

// One part as the mixer sees it: its header and the frames up to the
// terminator of the list the header refers to.
struct CompiledPart {
    std::uint32_t offset = 0;
    PartHeader header;
    std::vector<Frame> frames;
};

// A score text (converted as the loader converts a file) together with the
// compiler's working state that reads it, kept so that a test can look
// inside; the text lives as long as the compilation.
class TestScore {
public:
    explicit TestScore(std::string_view score);

    // Compiles and expects success (a CompileError fails the test).
    TestScore& compile();
    // Compiles and expects a fault; returns it (a success fails the test).
    CompileError compileError();

    Compilation& compilation() { return *compilation_; }

    const ScoreArena& arena() const { return compilation_->arena; }

    const CompilerState& state() const { return compilation_->state; }

    ScoreReader& reader() { return compilation_->reader; }

    // The part list from the list head, following `next` until 0.
    std::vector<CompiledPart> parts() const;
    // The frames of the first part after the list head.
    std::vector<Frame> firstPartFrames() const;

private:
    std::vector<std::uint8_t> text_;
    std::unique_ptr<CompiledScore> result_;
    std::unique_ptr<Compilation> compilation_;
};

// Walks the part list of `arena`, with bounds checks so that a broken list
// fails the test instead of reading outside the arena.
std::vector<CompiledPart> walkPartList(const ScoreArena& arena);

// The frame list at `offset` up to its terminator.
std::vector<Frame> frameList(const ScoreArena& arena, std::uint32_t offset);

// A frame as a test expects it: duration in ticks, pitch per output slot.
struct ExpectedFrame {
    int duration = 0;
    std::array<int, 5> pitch{};
};

// Compares a frame list with the expected one, frame by frame.
void expectFrames(const std::vector<Frame>& actual, const std::vector<ExpectedFrame>& expected);

}  // namespace quintora::testing
