#pragma once

#include <cstdint>
#include <span>

#include "compiler/compile_error.h"
#include "compiler/compiler_state.h"
#include "compiler/notes.h"
#include "compiler/score_arena.h"
#include "compiler/score_reader.h"

namespace quintora {

// Everything one compilation owns. Many may exist in one process; each one
// compiles one score text once. About 70 KiB: keep it on the heap.
struct Compilation {
    explicit Compilation(std::span<const std::uint8_t> scoreText) : reader(scoreText) {}

    ScoreReader reader;
    CompilerState state;
    VoiceBuffers voices;
    ScoreArena arena;
};

// Compiles the whole text into `compilation.arena`, from the list head to the
// last part. Throws CompileError at the first fault; nothing else.
void compileScore(Compilation& compilation);

}  // namespace quintora
