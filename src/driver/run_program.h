#pragma once

#include <functional>

#include "audio/voice_mixer.h"
#include "compiler/compile_error.h"
#include "compiler/compile_score.h"
#include "tables/sound_tables.h"

namespace quintora {

// What differs between the programs that compile a score: how many arguments
// they take, whether they show the banner and echo, and what they do with the
// compiled score.
struct ProgramSetup {
    int argumentCount = 2;                 // argc, the program's own name included
    const char* usage = "quintora SCORE";  // shown on stderr when the count is wrong
    bool showBanner = true;
    // Given the compiled score, its sound tables and the arguments. May throw
    // Failure or std::bad_alloc; returns how playback ended.
    std::function<RenderOutcome(const Compilation&, const SoundTables&, char** argv)> play;
};

// The whole run: banner, argument check, loading, echo, compilation, tables,
// then `setup.play`. Every failure ends here: prints the messages and returns
// the exit status for main to return.
int runProgram(int argc, char** argv, const ProgramSetup& setup);

// The stderr diagnostic for a fault: "quintora: FILE:LINE:COL: error N: what",
// then the source line and a caret, with the true position in the text.
void printCompileDiagnostic(const char* path, std::span<const std::uint8_t> scoreText,
                            const CompileError& error);

}  // namespace quintora
