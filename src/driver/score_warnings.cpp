#include "driver/score_warnings.h"

#include "driver/diagnostic.h"

namespace quintora {

std::string placeText(const char* path, std::span<const std::uint8_t> scoreText, std::size_t at) {
    // textPosition takes a read position, one past the byte read last.
    const TextPosition position = textPosition(scoreText, at + 1);
    return std::string(path) + ':' + std::to_string(position.line) + ':' +
           std::to_string(position.column);
}

std::string warningText(std::string_view place, int code, std::string_view message) {
    std::string out(place);
    out += ": warning: W" + std::to_string(code) + ' ';
    out += message;
    return out;
}

std::string warningSummary(std::string_view program, const char* path,
                           std::span<const std::uint8_t> scoreText, const ScoreReading& reading) {
    std::string out;
    for (const ScoreWarning& warning : reading.warnings()) {
        out += program;
        out += ": " + warningText(placeText(path, scoreText, warning.text.from), warning.code,
                                  warning.message);
        if (!warning.hint.empty()) {
            out += "; " + warning.hint;
        }
        out += '\n';
    }
    if (reading.warningsLeftOut() > 0) {
        out += program;
        out += ": and " + std::to_string(reading.warningsLeftOut()) + " more: quintora-check " +
               path + '\n';
    }
    return out;
}

}  // namespace quintora
