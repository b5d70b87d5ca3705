#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quintora {

// The faults a score can have, numbered as the error message prints them.
// VoiceFull and ArenaFull are this compiler's bounds on its fixed voice
// buffers and on the arena.
enum class CompileErrorCode : int {
    BadCharacter = 2,  // not a hex digit, or no command and no note
    BadArgument = 3,   // a letter or value out of range
    BadPartId = 4,     // "P" id already used, "R" id 0 or unknown
    TooLong = 6,       // note length above 255 ticks
    VoiceFull = 7,     // a 256th entry in one voice between two flushes
    ArenaFull = 8,     // the compiled score passes 65,536 bytes
};

// Every code with what it means, in a few words for a person.
struct CompileErrorInfo {
    CompileErrorCode code;
    const char* description;
};

inline constexpr std::array<CompileErrorInfo, 6> compileErrorTable{{
    {CompileErrorCode::BadCharacter, "expected an upper-case hex digit, a command or a note here"},
    {CompileErrorCode::BadArgument,
     "argument out of range (voice, waveform, key, tempo unit or letter)"},
    {CompileErrorCode::BadPartId, "part id already used by \"P\", or not yet defined for \"R\""},
    {CompileErrorCode::TooLong, "note length above 255 ticks"},
    {CompileErrorCode::VoiceFull, "more than 255 notes in one voice before the next bar line"},
    {CompileErrorCode::ArenaFull, "the compiled score does not fit in 65,536 bytes"},
}};

// The number the error message prints.
constexpr int errorNumber(CompileErrorCode code) {
    return static_cast<int>(code);
}

// The description from compileErrorTable.
const char* describe(CompileErrorCode code);

// A fault in the score. `line` and `column` are the reader's own count, exactly
// as the error message prints them: after a repeat jumped back they run ahead
// of the file and the column can be negative. `offset` is the read position in
// the converted text at the moment of the fault, from which a person's
// diagnostic can find the true line and column.
struct CompileError {
    CompileErrorCode code = CompileErrorCode::BadCharacter;
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::size_t offset = 0;
};

}  // namespace quintora
