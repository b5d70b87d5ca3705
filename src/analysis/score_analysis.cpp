#include "analysis/score_analysis.h"

#include <cstdint>
#include <span>

#include "analysis/error_hint.h"
#include "analysis/text_conversion.h"
#include "compiler/score_map_builder.h"

namespace quintora {

std::size_t originalOffset(std::string_view text, std::size_t offset) {
    return TextConversion(text).original(offset);
}

namespace {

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

// The analysis of a converted score text; `original` maps its offsets to
// those of the text the ranges are reported in.
template <typename ToOriginal>
ScoreAnalysis analyzeConverted(std::span<const std::uint8_t> scoreText, std::size_t maxWarnings,
                               ToOriginal original) {
    ScoreAnalysis analysis;
    try {
        ScoreReading reading(scoreText, maxWarnings);
        MappedScore mapped = compileScoreWithMap(scoreText, &reading);
        analysis.map = std::move(mapped.map);
        reading.mapBuilt(*analysis.map);
        std::vector<ScoreWarning> warnings = reading.takeWarnings();
        analysis.diagnostics.reserve(warnings.size());
        for (ScoreWarning& warning : warnings) {
            ScoreDiagnostic diagnostic;
            diagnostic.range = {original(warning.text.from), original(warning.text.to)};
            diagnostic.severity = Severity::Warning;
            diagnostic.code = warning.code;
            diagnostic.message = std::move(warning.message);
            diagnostic.hint = std::move(warning.hint);
            analysis.diagnostics.push_back(std::move(diagnostic));
        }
        analysis.warningsLeftOut = reading.warningsLeftOut();
        if (analysis.warningsLeftOut > 0) {
            analysis.firstLeftOut = {original(reading.firstLeftOut().from),
                                     original(reading.firstLeftOut().to)};
        }
        analysis.tokens = reading.takeTokens();
        if (analysis.tokens.capacity() / 2 > analysis.tokens.size()) {
            // Room left over by a text of comments and spaces: a document
            // holds its tokens as long as it is open.
            analysis.tokens.shrink_to_fit();
        }
    } catch (const CompileError& error) {
        analysis.fault = error;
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
        diagnostic.range = {original(begin), original(end)};
        diagnostic.code = errorNumber(error.code);
        diagnostic.message = describe(error.code);
        diagnostic.hint = errorHint(file, begin == end ? file.size() : begin, error.code);
        analysis.diagnostics.push_back(std::move(diagnostic));
    }
    return analysis;
}

}  // namespace

ScoreAnalysis analyzeScore(std::string_view text, std::size_t maxWarnings) {
    const TextConversion conversion(text);
    return analyzeConverted(conversion.scoreText(), maxWarnings,
                            [&](std::size_t offset) { return conversion.original(offset); });
}

ScoreAnalysis analyzeScoreText(std::span<const std::uint8_t> scoreText, std::size_t maxWarnings) {
    return analyzeConverted(scoreText, maxWarnings, [](std::size_t offset) { return offset; });
}

}  // namespace quintora
