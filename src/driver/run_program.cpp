#include "driver/run_program.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "driver/diagnostic.h"
#include "driver/exit_code.h"
#include "driver/score_text.h"

namespace quintora {

namespace {

// The banner goes straight to the console, byte for byte, with CR LF line ends.
constexpr std::string_view banner =
    "Quintora 1.0b 11K\r\n"
    "(c) 2026 the Quintora developers; free software, no warranty\r\n"
    "\n";

// Unbuffered, as the console put-character routine is; results are not looked at.
void writeConsole(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t done = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (done <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
}

int exitWithCode(ExitCode code) {
    std::printf("\nexit(%d)\n", static_cast<int>(code));
    return static_cast<int>(code);
}

int fail(const Failure& failure) {
    if (!failure.detail.empty()) {
        std::fprintf(stderr, "quintora: %s\n", failure.detail.c_str());
    }
    return exitWithCode(failure.code);
}

}  // namespace

int runProgram(int argc, char** argv, const ProgramSetup& setup) {
    if (setup.showBanner) {
        writeConsole(banner);
    }
    try {
        if (argc != setup.argumentCount) {
            return fail(Failure{ExitCode::Usage, std::string("usage: ") + setup.usage});
        }
        const char* path = argv[1];
        std::unique_ptr<Compilation> compilation;
        {
            std::vector<std::uint8_t> text = loadScoreText(path);
            if (setup.showBanner) {
                std::vector<std::uint8_t> echo = scoreHeadEcho(text);
                writeConsole(
                    std::string_view(reinterpret_cast<const char*>(echo.data()), echo.size()));
            }
            compilation = std::make_unique<Compilation>(text);
            try {
                compileScore(*compilation);
            } catch (const CompileError& error) {
                std::printf("\nerror %d near line:%d col:%d\n\n", error.code, error.line,
                            error.column);
                printCompileDiagnostic(path, text, error);
                return exitWithCode(ExitCode::Score);
            }
        }  // the text is released here; only the arena and the definitions live on
        auto tables = std::make_unique<SoundTables>();
        buildSoundTables(compilation->state.waveDefinitions, *tables);
        setup.play(*compilation, *tables, argv);
        return 0;
    } catch (const Failure& failure) {
        return fail(failure);
    } catch (const std::bad_alloc&) {
        return fail(Failure{ExitCode::Memory, "out of memory"});
    }
}

}  // namespace quintora
