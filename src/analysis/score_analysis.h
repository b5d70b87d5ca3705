#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/score_reading.h"
#include "compiler/compile_error.h"
#include "compiler/score_map.h"

namespace quintora {

// Bytes [begin, end) of the text as the editor holds it (not the converted
// text the compiler reads). An empty range marks a point: a token cut short
// at the end of the text.
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

enum class Severity { Error, Warning };

// One finding about the score, for a person in an editor.
struct ScoreDiagnostic {
    ByteRange range;
    Severity severity = Severity::Error;
    int code = 0;         // the compile error's number, as the player prints it; for a
                          // warning its own number, shown as "W<code>"
    std::string message;  // what is wrong, the player's description
    std::string hint;     // how to put it right; empty when no hint helps
};

// What one look at a snapshot of the text found: the compile error, or the
// warnings (traps that compile but rarely do what was meant).
struct ScoreAnalysis {
    std::vector<ScoreDiagnostic> diagnostics;
    // The score map of the same compilation; none when the score has a fault.
    // Its text places are in the converted text (TextConversion).
    std::shared_ptr<const ScoreMap> map;
    // Every token the compiler read, once, in text order (converted text);
    // empty when the score has a fault.
    std::vector<ReadToken> tokens;
    // The warnings found past those kept in `diagnostics`: how many, and
    // where the first of them is.
    std::size_t warningsLeftOut = 0;
    ByteRange firstLeftOut;
    // The fault as the compiler reported it: the fixed error line's line and
    // column, and its read offset in the converted text. None without a fault.
    std::optional<CompileError> fault;
};

// Compiles `text` (a file's bytes as an editor holds them) exactly as the
// player loads and compiles a file, and reports its first fault at the byte
// the player's diagnostic points at, or the first `maxWarnings` warnings (a
// long score may warn on every line). Never throws anything but
// std::bad_alloc.
ScoreAnalysis analyzeScore(std::string_view text, std::size_t maxWarnings = SIZE_MAX);

// The same on a text the loader already converted (`scoreText` as
// loadScoreText gives it: the converted bytes, one LF, the end mark), for a
// program that read the file as the player does; every range is then in the
// converted text. Converting twice would not do: a CR before a CR LF would go.
ScoreAnalysis analyzeScoreText(std::span<const std::uint8_t> scoreText,
                               std::size_t maxWarnings = SIZE_MAX);

// Where the converted text's byte `offset` lies in `text`, the bytes before
// the conversion (CR LF became LF; a Ctrl-Z ended the text).
std::size_t originalOffset(std::string_view text, std::size_t offset);

}  // namespace quintora
