#include "driver/run_program.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/compile_score.h"
#include "compiler/score_map_builder.h"
#include "driver/diagnostic.h"
#include "driver/echo.h"
#include "driver/exit_code.h"
#include "driver/program_arguments.h"
#include "driver/score_text.h"
#include "driver/score_warnings.h"

namespace quintora {

namespace {

// The banner goes straight to the console, byte for byte, with CR LF line ends.
constexpr std::string_view banner =
    "Quintora 1.0b 11K\r\n"
    "(c) 2026 the Quintora developers; free software, no warranty\r\n"
    "\n";

class Run {
public:
    Run(const ProgramSetup& setup, ProgramConsole& console) : setup_(setup), console_(console) {}

    int exitWithCode(ExitCode code) {
        console_.writeOutput("\nexit(" + std::to_string(static_cast<int>(code)) + ")\n");
        // The status stays that of the first failure; a person learns on
        // stderr that the messages on standard output were lost.
        if (const std::string lost = console_.lostOutput(); !lost.empty()) {
            console_.writeError(std::string(setup_.name) + ": " + lost + "\n");
        }
        return static_cast<int>(code);
    }

    // An error that travelled up as a value: its line on stderr, then the
    // exit line with its status. The one place where failures become
    // exit statuses.
    int fail(const Error& error) {
        static constexpr ExitCode codes[] = {ExitCode::Usage, ExitCode::Memory, ExitCode::Device};
        if (!error.detail.empty()) {
            console_.writeError(std::string(setup_.name) + ": " + error.detail + "\n");
        }
        return exitWithCode(codes[static_cast<std::size_t>(error.kind)]);
    }

    // Memory that runs out anywhere on the way is the one failure that is
    // thrown (std::bad_alloc); it ends here too.
    template <typename Step>
    int guarded(Step step) {
        try {
            return step();
        } catch (const std::bad_alloc&) {
            return fail(Error{ErrorKind::Memory, "out of memory"});
        }
    }

    void showBanner() {
        if (setup_.showBannerAndEcho) {
            console_.writeConsole(banner);
        }
    }

    // From the loaded text on: echo, compilation, tables, the program's own step.
    int runText(std::vector<std::uint8_t> text, const char* path) {
        MappedScore score;
        if (setup_.showBannerAndEcho) {
            writeScoreHead(text, console_);
        }
        // The warnings come from the same compilation: an observer beside the
        // map's builder, not a second compile.
        std::optional<ScoreReading> reading;
        if (setup_.showWarnings) {
            reading.emplace(text, shownWarnings);
        }
        try {
            score = compileScoreWithMap(text, reading ? &*reading : nullptr);
        } catch (const CompileError& error) {
            console_.writeOutput("\nerror " + std::to_string(errorNumber(error.code)) +
                                 " near line:" + std::to_string(error.line) +
                                 " col:" + std::to_string(error.column) + "\n\n");
            console_.writeError(compileDiagnostic(setup_.name, path, text, error));
            if (setup_.onCompileError) {
                setup_.onCompileError(error, textPosition(text, error.offset));
            }
            return exitWithCode(ExitCode::Score);
        }
        if (reading) {
            if (const std::string said = warningSummary(setup_.name, path, text, *reading);
                !said.empty()) {
                console_.writeError(said);
            }
            reading.reset();
        }
        std::vector<std::uint8_t>().swap(text);  // released: only the score lives on
        auto tables = std::make_unique<SoundTables>();
        buildSoundTables(score.score->waveDefinitions, *tables);
        if (Result<RenderOutcome> used = setup_.useScore(*score.score, *tables, *score.map);
            !used) {
            return fail(used.error());
        }
        // What quintora-dump lists is its result: lost, it fails the run like
        // an export file that refuses.
        if (!console_.lostOutput().empty()) {
            return exitWithCode(ExitCode::Device);
        }
        return 0;
    }

private:
    const ProgramSetup& setup_;
    ProgramConsole& console_;
};

// The run once the options are taken: the count, the check, the score.
int runArguments(Run& run, const std::vector<std::string>& arguments, const ProgramSetup& setup) {
    if (arguments.size() != static_cast<std::size_t>(setup.argumentCount)) {
        return run.fail(Error{ErrorKind::Usage, std::string("usage: ") + setup.usage});
    }
    if (setup.checkArguments) {
        if (Status checked = setup.checkArguments(arguments); !checked) {
            return run.fail(checked.error());
        }
    }
    const char* path = arguments[1].c_str();
    Result<std::vector<std::uint8_t>> text = loadScoreText(path);
    if (!text) {
        return run.fail(text.error());
    }
    return run.runText(std::move(text.value()), path);
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments, const ProgramSetup& setup,
               ProgramConsole& console) {
    Run run(setup, console);
    run.showBanner();
    return run.guarded([&] {
        if (setup.takeOptions) {
            Result<std::vector<std::string>> rest = setup.takeOptions(arguments);
            if (!rest) {
                return run.fail(rest.error());
            }
            return runArguments(run, rest.value(), setup);
        }
        return runArguments(run, arguments, setup);
    });
}

int runProgram(int argc, char** argv, const ProgramSetup& setup, ProgramConsole& console) {
    return runProgram(programArguments(argc, argv), setup, console);
}

int runProgramOnBytes(std::span<const std::uint8_t> fileBytes, const char* path,
                      const ProgramSetup& setup, ProgramConsole& console) {
    Run run(setup, console);
    run.showBanner();
    return run.guarded([&] { return run.runText(makeScoreText(fileBytes), path); });
}

}  // namespace quintora
