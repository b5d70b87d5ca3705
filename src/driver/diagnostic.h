#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "compiler/compile_error.h"

namespace quintora {

// What a compile error code means, in a few words for a person.
const char* describeCompileError(int code);

// The true line (from 1) and column (from 1; 0 at the very end) of `offset` in
// the score text, counted from the text itself so that it stays right after a
// repeat jumped back.
struct TextPosition {
    std::int32_t line = 1;
    std::int32_t column = 0;
};

TextPosition textPosition(std::span<const std::uint8_t> scoreText, std::size_t offset);

// "quintora: PATH:LINE:COL: error N: what\n" followed by the source line and a
// caret under the column.
std::string compileDiagnostic(const char* path, std::span<const std::uint8_t> scoreText,
                              const CompileError& error);

}  // namespace quintora
