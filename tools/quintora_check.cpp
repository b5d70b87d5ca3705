// quintora-check [--json] [--] SCORE...: every fault, warning and hint the
// analysis finds in each score, one GNU-style line each, as an editor shows
// them through the language server (docs/man/quintora-check.1 is the
// definition of the lines, the JSON and the statuses).
//
//   song.qnt:12:7: warning: W1 MESSAGE
//   song.qnt:12:7: note: HINT
//   song.qnt:14:3: error 2: MESSAGE (true position 12:9)
//
// A fault stands at the fixed error line's position ("error 2 near line:14
// col:3"), the one the language has always printed; after a repeat jumped
// back that runs ahead of the file, so the true one follows where they differ.
#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/score_analysis.h"
#include "driver/diagnostic.h"
#include "driver/exit_code.h"
#include "driver/process_console.h"
#include "driver/program_arguments.h"
#include "driver/score_text.h"
#include "driver/score_warnings.h"
#include "lsp/json_text.h"

namespace quintora {
namespace {

constexpr std::string_view program = "quintora-check";
constexpr std::string_view usage = "usage: quintora-check [--json] [--] SCORE...";

// The statuses, by how bad: a run's status is the worst of its files'. A
// fault keeps the player's compile-error status and memory its status; 1,
// the player's status for a file it cannot read, says "warnings" here, so a
// file that cannot be read, like a wrong call, is 2: nothing was checked.
enum class CheckStatus : int {
    Clean = 0,
    Warnings = 1,
    NotChecked = 2,
    Fault = static_cast<int>(ExitCode::Score),
    LostOutput = static_cast<int>(ExitCode::Device),  // standard output refused the lines
};

static_assert(static_cast<int>(CheckStatus::NotChecked) == static_cast<int>(ExitCode::Memory));

// One finding, in the fields both forms show.
struct Finding {
    const char* path = "";
    bool fault = false;
    int code = 0;
    std::int64_t line = 0;  // where it is shown: for a fault the fixed error line's place
    std::int64_t column = 0;
    std::int64_t trueLine = 0;  // a fault's place in the file, as the player's stderr line
    std::int64_t trueColumn = 0;
    std::string message;
    std::string hint;
};

std::vector<Finding> findingsOf(const char* path, std::span<const std::uint8_t> scoreText) {
    const ScoreAnalysis analysis = analyzeScoreText(scoreText);
    TextPositions positions(scoreText);
    std::vector<Finding> findings;
    findings.reserve(analysis.diagnostics.size());
    for (const ScoreDiagnostic& diagnostic : analysis.diagnostics) {
        Finding finding;
        finding.path = path;
        finding.code = diagnostic.code;
        finding.message = diagnostic.message;
        finding.hint = diagnostic.hint;
        if (diagnostic.severity == Severity::Error && analysis.fault) {
            const TextPosition position = positions.at(analysis.fault->offset);
            finding.fault = true;
            finding.line = analysis.fault->line;
            finding.column = analysis.fault->column;
            finding.trueLine = position.line;
            finding.trueColumn = position.column;
        } else {
            // A read position: one past the byte.
            const TextPosition position = positions.at(diagnostic.range.begin + 1);
            finding.line = position.line;
            finding.column = position.column;
        }
        findings.push_back(std::move(finding));
    }
    return findings;
}

std::string placeOf(const Finding& finding) {
    return std::string(finding.path) + ':' + std::to_string(finding.line) + ':' +
           std::to_string(finding.column);
}

std::string textLines(const Finding& finding) {
    const std::string place = placeOf(finding);
    std::string out;
    if (finding.fault) {
        out = place + ": error " + std::to_string(finding.code) + ": " + finding.message;
        if (finding.trueLine != finding.line || finding.trueColumn != finding.column) {
            out += " (true position " + std::to_string(finding.trueLine) + ':' +
                   std::to_string(finding.trueColumn) + ')';
        }
    } else {
        out = warningText(place, finding.code, finding.message);
    }
    out += '\n';
    if (!finding.hint.empty()) {
        out += place + ": note: " + finding.hint + '\n';
    }
    return out;
}

// One object per finding, keys in sorted order; the true place only for a fault.
std::string jsonObject(const Finding& finding) {
    JsonText out;
    out.raw("{");
    out.key("code");
    if (finding.fault) {
        out.number(static_cast<std::int64_t>(finding.code));
    } else {
        out.string("W" + std::to_string(finding.code));
    }
    out.raw(",");
    out.key("column");
    out.number(finding.column);
    out.raw(",");
    out.key("file");
    out.string(finding.path);
    out.raw(",");
    out.key("hint");
    out.string(finding.hint);
    out.raw(",");
    out.key("line");
    out.number(finding.line);
    out.raw(",");
    out.key("message");
    out.string(finding.message);
    out.raw(",");
    out.key("severity");
    out.string(finding.fault ? "error" : "warning");
    if (finding.fault) {
        out.raw(",");
        out.key("trueColumn");
        out.number(finding.trueColumn);
        out.raw(",");
        out.key("trueLine");
        out.number(finding.trueLine);
    }
    out.raw("}");
    return out.take();
}

CheckStatus worse(CheckStatus a, CheckStatus b) {
    return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

// Checks every file in turn; the lines of each go out as soon as it is checked.
CheckStatus checkFiles(const std::vector<std::string>& paths, bool json, ProgramConsole& console) {
    CheckStatus status = CheckStatus::Clean;
    bool firstObject = true;
    if (json) {
        console.writeOutput("[");
    }
    for (const std::string& path : paths) {
        Result<std::vector<std::uint8_t>> text = loadScoreText(path.c_str());
        if (!text) {
            console.writeError(std::string(program) + ": " + text.error().detail + "\n");
            status = worse(status, CheckStatus::NotChecked);
            continue;
        }
        std::string out;
        for (const Finding& finding : findingsOf(path.c_str(), text.value())) {
            status = worse(status, finding.fault ? CheckStatus::Fault : CheckStatus::Warnings);
            if (json) {
                out += firstObject ? "\n" : ",\n";
                out += jsonObject(finding);
                firstObject = false;
            } else {
                out += textLines(finding);
            }
        }
        console.writeOutput(out);
    }
    if (json) {
        console.writeOutput(firstObject ? "]\n" : "\n]\n");
    }
    return status;
}

int run(const std::vector<std::string>& arguments) {
    ProgramConsole& console = processConsole();
    bool json = false;
    std::vector<std::string> paths;
    bool options = true;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (options && argument == "--") {
            options = false;
        } else if (options && argument == "--json") {
            json = true;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            console.writeError(std::string(program) + ": unknown option " + argument + "; " +
                               std::string(usage) + "\n");
            return static_cast<int>(CheckStatus::NotChecked);
        } else {
            paths.push_back(argument);
        }
    }
    if (paths.empty()) {
        console.writeError(std::string(program) + ": " + std::string(usage) + "\n");
        return static_cast<int>(CheckStatus::NotChecked);
    }
    CheckStatus status = CheckStatus::Clean;
    try {
        status = checkFiles(paths, json, console);
    } catch (const std::bad_alloc&) {
        console.writeError(std::string(program) + ": out of memory\n");
        status = CheckStatus::NotChecked;
    }
    if (const std::string lost = console.lostOutput(); !lost.empty()) {
        console.writeError(std::string(program) + ": " + lost + "\n");
        status = CheckStatus::LostOutput;
    }
    return static_cast<int>(status);
}

}  // namespace
}  // namespace quintora

int main(int argc, char** argv) {
    return quintora::run(quintora::programArguments(argc, argv));
}
