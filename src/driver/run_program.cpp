#include "driver/run_program.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "audio/wave_output.h"
#include "compiler/compile_score.h"
#include "compiler/score_map_builder.h"
#include "driver/diagnostic.h"
#include "driver/echo.h"
#include "driver/exit_code.h"
#include "driver/score_text.h"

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

    int fail(const Failure& failure) {
        if (!failure.detail.empty()) {
            console_.writeError(std::string(setup_.name) + ": " + failure.detail + "\n");
        }
        return exitWithCode(failure.code);
    }

    // The one place where failures become exit statuses.
    template <typename Step>
    int guarded(Step step) {
        try {
            return step();
        } catch (const Failure& failure) {
            return fail(failure);
        } catch (const OutputFailure& failure) {
            const ExitCode code = failure.kind == OutputFailureKind::OutOfMemory ? ExitCode::Memory
                                                                                 : ExitCode::Device;
            return fail(Failure{code, failure.detail});
        } catch (const std::bad_alloc&) {
            return fail(Failure{ExitCode::Memory, "out of memory"});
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
        try {
            score = compileScoreWithMap(text);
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
        std::vector<std::uint8_t>().swap(text);  // released: only the score lives on
        auto tables = std::make_unique<SoundTables>();
        buildSoundTables(score.score->waveDefinitions, *tables);
        setup_.useScore(*score.score, *tables, *score.map);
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

}  // namespace

int runProgram(int argc, char** argv, const ProgramSetup& setup, ProgramConsole& console) {
    Run run(setup, console);
    run.showBanner();
    return run.guarded([&] {
        if (argc != setup.argumentCount) {
            return run.fail(Failure{ExitCode::Usage, std::string("usage: ") + setup.usage});
        }
        return run.runText(loadScoreText(argv[1]), argv[1]);
    });
}

int runProgramOnBytes(std::span<const std::uint8_t> fileBytes, const char* path,
                      const ProgramSetup& setup, ProgramConsole& console) {
    Run run(setup, console);
    run.showBanner();
    return run.guarded([&] { return run.runText(makeScoreText(fileBytes), path); });
}

}  // namespace quintora
