#pragma once

#include <cstddef>
#include <cstdint>

namespace quintora {

// A fault in the score. `line` and `column` are the reader's own count, exactly
// as the error message prints them: after a repeat jumped back they run ahead
// of the file and the column can be negative. `offset` is the read position in
// the converted text at the moment of the fault, from which a person's
// diagnostic can find the true line and column.
struct CompileError {
    int code = 0;
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::size_t offset = 0;
};

// Compile error codes. 7 and 8 are this implementation's bounds on the fixed
// voice buffers and the arena.
namespace compileErrorCode {
inline constexpr int badCharacter = 2;  // not a hex digit, or no command and no note
inline constexpr int badArgument = 3;   // a letter or value out of range
inline constexpr int badPartId = 4;     // "P" id already used, "R" id 0 or unknown
inline constexpr int tooLong = 6;       // note length above 255 ticks
inline constexpr int voiceFull = 7;     // a 256th entry in one voice between two flushes
inline constexpr int arenaFull = 8;     // the compiled score passes 65,536 bytes
}  // namespace compileErrorCode

}  // namespace quintora
