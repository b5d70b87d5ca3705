#include "analysis/score_analysis.h"

#include <cstdint>
#include <span>

#include "analysis/error_hint.h"
#include "compiler/compile_score.h"

namespace quintora {

namespace {

constexpr std::uint8_t ctrlZ = 0x1A;

// The text as the player's loader makes it: a Ctrl-Z ends the text, CR LF
// becomes LF; then one LF and the end mark.
std::vector<std::uint8_t> scoreTextOf(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (c == ctrlZ) {
            break;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;  // the LF that follows is kept
        }
        out.push_back(c);
    }
    out.push_back('\n');
    out.push_back(endMark);
    return out;
}

// The end of the UTF-8 character that starts at `pos` (one byte for anything
// that is not a well-formed lead byte), within [pos, end).
std::size_t characterEnd(std::span<const std::uint8_t> text, std::size_t pos, std::size_t end) {
    const std::uint8_t lead = text[pos];
    const std::size_t length = lead >= 0xF0 && lead < 0xF5   ? 4
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                                                             : 1;
    std::size_t next = pos + 1;
    while (next < end && next < pos + length && (text[next] & 0xC0) == 0x80) {
        ++next;
    }
    return next;
}

}  // namespace

std::size_t originalOffset(std::string_view text, std::size_t offset) {
    std::size_t original = 0;
    for (std::size_t converted = 0; converted < offset && original < text.size(); ++converted) {
        if (static_cast<std::uint8_t>(text[original]) == ctrlZ) {
            break;
        }
        const bool crLf =
            text[original] == '\r' && original + 1 < text.size() && text[original + 1] == '\n';
        original += crLf ? 2 : 1;
    }
    return original;
}

ScoreAnalysis analyzeScore(std::string_view text) {
    const std::vector<std::uint8_t> scoreText = scoreTextOf(text);
    ScoreAnalysis analysis;
    try {
        compileScore(scoreText);
    } catch (const CompileError& error) {
        const std::span<const std::uint8_t> file(scoreText.data(), scoreText.size() - 2);
        // The byte read last is the fault, as the player's caret shows it. At
        // the end of the text the fault is a token cut short: a point behind
        // the last byte that is not a line break, where the missing part
        // belongs.
        std::size_t begin = 0;
        std::size_t end = 0;
        if (error.offset > file.size()) {
            begin = file.size();
            while (begin > 0 && file[begin - 1] == '\n') {
                --begin;
            }
            end = begin;
        } else {
            begin = error.offset > 0 ? error.offset - 1 : 0;
            end = file.empty() ? 0 : characterEnd(file, begin, file.size());
        }
        ScoreDiagnostic diagnostic;
        diagnostic.range = {originalOffset(text, begin), originalOffset(text, end)};
        diagnostic.code = errorNumber(error.code);
        diagnostic.message = describe(error.code);
        diagnostic.hint = errorHint(file, begin == end ? file.size() : begin, error.code);
        analysis.diagnostics.push_back(std::move(diagnostic));
    }
    // Warnings (a voice longer than its measure, a part never replayed, ...)
    // come from the score map of the same compilation, once the compiler
    // builds one; they are appended here, after the fault.
    return analysis;
}

}  // namespace quintora
