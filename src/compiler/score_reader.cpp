#include "compiler/score_reader.h"

#include <cassert>

#include "compiler/compile_error.h"

namespace quintora {

ScoreReader::ScoreReader(std::span<const std::uint8_t> text)
    : text_(text), textEnd_(text.empty() ? 0 : text.size() - 1) {
    assert(text.size() >= 2 && text[text.size() - 2] == '\n' && text.back() == endMark);
}

std::uint8_t ScoreReader::nextChar() {
    while (readPos < textEnd_) {
        const std::uint8_t c = text_[readPos++];
        if (c != '\n') {
            return c;
        }
        // Line breaks are swallowed and counted on the way to the next byte;
        // one consumed again after a repeat or an unread is counted again.
        lineNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(lineNumber) + 1u);
        lineStart = readPos;
    }
    return endMark;
}

std::uint8_t ScoreReader::peekChar() const {
    return readPos < textEnd_ ? text_[readPos] : endMark;
}

void ScoreReader::unreadChar() {
    if (readPos > 0) {
        --readPos;
    }
}

std::uint8_t ScoreReader::readHexDigit() {
    const std::uint8_t c = nextChar();
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    compileError(CompileErrorCode::BadCharacter);
}

std::uint8_t ScoreReader::readHexByte() {
    const std::uint8_t high = readHexDigit();
    const std::uint8_t low = readHexDigit();
    return static_cast<std::uint8_t>(high * 16 + low);
}

std::uint8_t ScoreReader::readVoiceLetter() {
    // Unsigned 8-bit difference: anything below "A" wraps to a large value.
    const auto letter = static_cast<std::uint8_t>(nextChar() - 'A');
    if (letter >= 5) {
        compileError(CompileErrorCode::BadArgument);
    }
    return letter;
}

void ScoreReader::compileError(CompileErrorCode code) const {
    // The column is a signed difference: after a repeat jumped back over line
    // breaks, the line start can lie ahead of the read position.
    const auto column = static_cast<std::int32_t>(static_cast<std::int64_t>(readPos) -
                                                  static_cast<std::int64_t>(lineStart));
    throw CompileError{code, lineNumber, column, readPos};
}

}  // namespace quintora
