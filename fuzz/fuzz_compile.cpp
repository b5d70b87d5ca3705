// Compiles arbitrary bytes as a score file, as the player loads it. A score
// either compiles into a part list that keeps every promise to the mixer, or
// stops with exactly one compile error of a known code at a position inside
// the text. Anything else traps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "compiler/compile_error.h"
#include "compiler/compile_score.h"
#include "driver/diagnostic.h"
#include "driver/score_text.h"
#include "part_list_check.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_compile: %s\n", what.c_str());
    __builtin_trap();
}

bool knownCode(quintora::CompileErrorCode code) {
    for (const quintora::CompileErrorInfo& info : quintora::compileErrorTable) {
        if (info.code == code) {
            return true;
        }
    }
    return false;
}

// The error and the person's diagnostic built from it.
void checkError(const std::vector<std::uint8_t>& text, const quintora::CompileError& error) {
    if (!knownCode(error.code)) {
        fail("compile error code " + std::to_string(quintora::errorNumber(error.code)));
    }
    if (error.offset > text.size() - 1) {
        fail("compile error offset " + std::to_string(error.offset) + " past the end mark");
    }
    if (error.line < 1) {
        fail("compile error line " + std::to_string(error.line));
    }
    const std::string message = quintora::compileDiagnostic("quintora", "score.qnt", text, error);
    std::size_t lines = 0;
    for (char ch : message) {
        lines += ch == '\n' ? 1 : 0;
    }
    if (message.rfind("quintora: score.qnt:", 0) != 0 || lines != 3 || message.back() != '\n') {
        fail("diagnostic is not three lines: " + message);
    }
    // The excerpt of the line is bounded (at most 4 bytes to a column), and
    // no control byte but the line ends reaches the terminal.
    if (message.size() > 1024) {
        fail("diagnostic of " + std::to_string(message.size()) + " bytes");
    }
    for (char ch : message) {
        const auto byte = static_cast<std::uint8_t>(ch);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
            fail("a control byte in the diagnostic");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> text = quintora::makeScoreText(std::span(data, size));
    std::unique_ptr<quintora::CompiledScore> score;
    try {
        score = quintora::compileScore(text);
    } catch (const quintora::CompileError& error) {
        checkError(text, error);
        return 0;
    }
    if (const std::string fault = quintora::brokenPromise(*score); !fault.empty()) {
        fail(fault);
    }
    return 0;
}
