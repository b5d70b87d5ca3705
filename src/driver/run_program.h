#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "audio/result.h"
#include "audio/voice_mixer.h"
#include "compiler/compile_error.h"
#include "compiler/score_map.h"
#include "driver/diagnostic.h"
#include "driver/process_console.h"
#include "score/compiled_score.h"
#include "tables/sound_tables.h"

namespace quintora {

// What differs between the programs that compile a score.
struct ProgramSetup {
    const char* name = "quintora";         // how its stderr lines begin
    int argumentCount = 2;                 // argc, the program's own name included
    const char* usage = "quintora SCORE";  // shown on stderr when the count is wrong
    // The start-up banner and the echo of the score's first lines; off for a
    // program whose standard output carries something else.
    bool showBannerAndEcho = true;
    // The score's first warnings on stderr before useScore (warningSummary).
    bool showWarnings = false;
    // Takes the program's options from the front of the arguments and
    // returns the program's name and what follows them; the count is that
    // of the returned list. An error (a bad option) ends the run with status
    // 1. May be empty: then every argument counts.
    std::function<Result<std::vector<std::string>>(const std::vector<std::string>&)> takeOptions;
    // Refuses, before the score is read, arguments that cannot work whatever
    // the score (an export into a device): the failure, or nothing. May be
    // empty.
    std::function<Status(const std::vector<std::string>&)> checkArguments;
    // What the program does with the compiled score: plays, exports or lists
    // it, with the score's map from the same compilation (its length, parts,
    // measures and notes). Runs after the argument check. Returns how
    // playback ended, or the failure that ended it; may throw std::bad_alloc.
    std::function<Result<RenderOutcome>(const CompiledScore&, const SoundTables&, const ScoreMap&)>
        useScore;
    // Optional: told of a fault in the score, after its messages, with its
    // true place in the text (for an embedding that marks it in an editor).
    std::function<void(const CompileError&, const TextPosition&)> onCompileError;
};

// The whole run: banner, argument check, loading, echo, compilation, tables,
// then `setup.useScore`. Every failure ends here: prints the messages and
// returns the exit status for main to return. `arguments` as
// programArguments gives them: UTF-8, the program's own name first.
int runProgram(const std::vector<std::string>& arguments, const ProgramSetup& setup,
               ProgramConsole& console = processConsole());

// The same with main's own arguments, taken through programArguments.
int runProgram(int argc, char** argv, const ProgramSetup& setup,
               ProgramConsole& console = processConsole());

// The same run on a score file's bytes already in memory, named `path` in
// messages: no argument and no file to check. For embedding the player.
int runProgramOnBytes(std::span<const std::uint8_t> fileBytes, const char* path,
                      const ProgramSetup& setup, ProgramConsole& console);

}  // namespace quintora
