#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "compiler/compile_error.h"

namespace quintora {

inline constexpr std::uint8_t endMark = 0xFF;

// The one cursor through which the compiler reads the score text. The text is
// the converted file, then one LF, then the end mark 0xFF; the readable bytes
// run up to (not including) the end mark. Positions are offsets into it.
class ScoreReader {
public:
    // `text` must end with LF, 0xFF and outlive the reader.
    explicit ScoreReader(std::span<const std::uint8_t> text);

    // Next byte that is not LF, or 0xFF at the end; consumes and counts every
    // LF on the way.
    std::uint8_t nextChar();
    // Byte at the read position (LF included), or 0xFF at the end. Consumes nothing.
    std::uint8_t peekChar() const;
    // One byte back, unless at the start. Line number and line start stay.
    void unreadChar();

    // "0".."9", "A".."F" to 0..15; anything else is compile error 2.
    std::uint8_t readHexDigit();
    // Two hex digits, high digit first.
    std::uint8_t readHexByte();
    // "A".."E" to 0..4; anything else is compile error 3.
    std::uint8_t readVoiceLetter();

    // Throws CompileError with `code`, the line number and the column
    // (read position minus line start, signed).
    [[noreturn]] void compileError(CompileErrorCode code) const;

    std::size_t textEnd() const { return textEnd_; }

    // The read position without the line breaks that a look ahead for an
    // optional mark passed over, but not before `from`: where the token that
    // began at `from` ends.
    std::size_t tokenEnd(std::size_t from) const { return tokenEnd(from, readPos); }

    // The same for a token that began at `from` and left the reader at `end`.
    std::size_t tokenEnd(std::size_t from, std::size_t end) const {
        while (end > from && text_[end - 1] == '\n') {
            --end;
        }
        return end;
    }

    // The reader's cursor. Only the repeat command moves `readPos` besides the
    // reader itself; it never rewinds the line count.
    std::size_t readPos = 0;
    std::size_t lineStart = 0;
    std::int32_t lineNumber = 1;

private:
    std::span<const std::uint8_t> text_;
    std::size_t textEnd_;
};

}  // namespace quintora
