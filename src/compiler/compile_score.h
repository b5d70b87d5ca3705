#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "compiler/compile_error.h"
#include "compiler/compile_observer.h"
#include "compiler/compiler_state.h"
#include "compiler/notes.h"
#include "compiler/score_reader.h"
#include "score/compiled_score.h"

namespace quintora {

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
    CompileObserver* observer = nullptr;

    // Where the tokens the observer is told of lie; kept only with an observer.
    struct TextMarks {
        static constexpr std::size_t none = static_cast<std::size_t>(-1);
        std::size_t tokenStart = 0;      // the token being read
        std::size_t lastStart = 0;       // the last token read before it began here
        std::size_t lastRead = 0;        // and left the reader here
        std::size_t measureFrom = none;  // first token of the measure, none before it
        std::size_t partFrom = none;     // first token of the part, none before it
    };

    TextMarks marks;

    // Where the last token read before the current one ends.
    std::size_t lastTokenEnd() const { return reader.tokenEnd(marks.lastStart, marks.lastRead); }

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
