#include "driver/diagnostic.h"

namespace quintora {

namespace {

// The file's own bytes: the last two of the score text are the appended LF and
// the end mark.
std::size_t fileLength(std::span<const std::uint8_t> scoreText) {
    return scoreText.size() >= 2 ? scoreText.size() - 2 : 0;
}

}  // namespace

TextPosition textPosition(std::span<const std::uint8_t> scoreText, std::size_t offset) {
    // A fault found at the end of the text is one of a token cut short: it is
    // shown just behind the last byte of the file that is not a line break,
    // where the missing part belongs, not on a line past the end of the file.
    const bool atEnd = offset > fileLength(scoreText);
    if (atEnd) {
        offset = fileLength(scoreText);
        while (offset > 0 && scoreText[offset - 1] == '\n') {
            --offset;
        }
    }
    TextPosition position;
    for (std::size_t i = 0; i < offset; ++i) {
        if (scoreText[i] == '\n') {
            ++position.line;
            position.lineStart = i + 1;
        }
    }
    position.column = static_cast<std::int32_t>(offset - position.lineStart) + (atEnd ? 1 : 0);
    return position;
}

std::string compileDiagnostic(std::string_view program, const char* path,
                              std::span<const std::uint8_t> scoreText, const CompileError& error) {
    const TextPosition position = textPosition(scoreText, error.offset);
    std::string out(program);
    out += ": ";
    out += path;
    out += ':' + std::to_string(position.line) + ':' + std::to_string(position.column) +
           ": error " + std::to_string(errorNumber(error.code)) + ": " + describe(error.code) +
           '\n';
    // The source line, then a caret under the column (column 1 = first byte).
    std::size_t lineEnd = position.lineStart;
    while (lineEnd < fileLength(scoreText) && scoreText[lineEnd] != '\n') {
        ++lineEnd;
    }
    std::string caret;
    for (std::size_t i = position.lineStart; i < lineEnd; ++i) {
        const std::uint8_t byte = scoreText[i];
        // Control bytes would upset the terminal: show them as spaces.
        out += (byte < 0x20 || byte == 0x7F) ? ' ' : static_cast<char>(byte);
    }
    out += '\n';
    if (position.column > 0) {
        caret.assign(static_cast<std::size_t>(position.column - 1), ' ');
    }
    out += caret + "^\n";
    return out;
}

}  // namespace quintora
