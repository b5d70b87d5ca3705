#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "compiler/compile_error.h"

namespace quintora {

// The true line and column (both from 1) of the read position `offset` in the
// score text, counted from the text itself so that it stays right after a
// repeat jumped back. The column is that of the byte read last (0 when a line
// break was read last). A position at the end of the text is shown one column
// behind the last byte of the file that is not a line break.
// Both in 64 bits: a score of more than 2 GiB has lines and columns that
// large.
struct TextPosition {
    std::int64_t line = 1;
    std::int64_t column = 0;
    std::size_t lineStart = 0;  // offset of the line's first byte
};

TextPosition textPosition(std::span<const std::uint8_t> scoreText, std::size_t offset);

// textPosition for many offsets of one text: offsets asked for in text order
// cost one pass over the text together (a score may warn on every line).
class TextPositions {
public:
    explicit TextPositions(std::span<const std::uint8_t> scoreText) : text_(scoreText) {}

    TextPosition at(std::size_t offset);

private:
    std::span<const std::uint8_t> text_;
    std::size_t scanned_ = 0;  // the lines before this offset are counted in lines_
    TextPosition lines_;
};

// "PROGRAM: PATH:LINE:COL: error N: what\n" followed by the source line and a
// caret under the column. Of a long line only an excerpt around the fault is
// shown, "..." marking where it was cut, so the diagnostic stays a few lines
// whatever the score. Control bytes show as spaces, malformed UTF-8 and C1
// controls as "?"; the caret counts display columns, so it stands under the
// fault after multi-byte and wide characters too.
std::string compileDiagnostic(std::string_view program, const char* path,
                              std::span<const std::uint8_t> scoreText, const CompileError& error);

}  // namespace quintora
