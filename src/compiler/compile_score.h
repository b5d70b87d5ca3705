#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "compiler/compile_error.h"
#include "compiler/compiler_state.h"
#include "compiler/notes.h"
#include "compiler/score_reader.h"
#include "score/compiled_score.h"

namespace quintora {

struct Compilation;

// Told of every measure as its frames are written, for a tool that follows
// the text while the score plays (the browser's editor). `firstFrame` and
// `endFrame` are the arena offsets of the frames just written; the reader
// stands at the bar line or part boundary that ended the measure.
class MeasureObserver {
public:
    virtual ~MeasureObserver() = default;
    virtual void measureBuilt(const Compilation& compilation, std::uint32_t firstFrame,
                              std::uint32_t endFrame) = 0;
};

// The compiler's working state for one score text. It lives only while that
// text is compiled; what outlives it is the CompiledScore it writes into.
// Many may exist in one process.
struct Compilation {
    // `scoreText` must outlive the compilation; `result` receives the arena.
    Compilation(std::span<const std::uint8_t> scoreText, CompiledScore& result)
        : reader(scoreText), arena(result.arena), result_(result) {}

    ScoreReader reader;
    CompilerState state;
    VoiceBuffers voices;
    ScoreArena& arena;
    // Optional; compiling is the same with or without one.
    MeasureObserver* measureObserver = nullptr;

    // Compiles the whole text, from the list head to the last part, and hands
    // the waveform definitions in force at its end to the result. Throws
    // CompileError at the first fault; nothing else.
    void run();

private:
    CompiledScore& result_;
};

// Compiles a score text (converted, ending in LF and the end mark 0xFF).
// Nothing in the result refers to the text. Throws CompileError at the first
// fault, or std::bad_alloc.
std::unique_ptr<CompiledScore> compileScore(std::span<const std::uint8_t> scoreText);

}  // namespace quintora
