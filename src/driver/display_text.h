#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quintora {

// How a stretch of score bytes shows on a terminal, for the echo and the
// diagnostic, which must not let a score's bytes drive the terminal.
enum class DisplayKind {
    Character,  // a printable character, ASCII or well-formed UTF-8
    Control,    // one C0 control byte (0x00 to 0x1F) or DEL (0x7F)
    Other,      // a byte that starts no well-formed character, or a C1 control
};

struct DisplayUnit {
    DisplayKind kind = DisplayKind::Other;
    std::size_t length = 1;  // bytes it takes, at least 1
    int columns = 1;         // of a Character: 0 (combining), 1 or 2 (wide)
};

// The unit that starts at `bytes[pos]`; `pos` must lie inside `bytes`.
DisplayUnit displayUnitAt(std::span<const std::uint8_t> bytes, std::size_t pos);

// Whether every byte of `text` belongs to a well-formed UTF-8 character (a
// control among them), as displayUnitAt reads it.
bool isWellFormedUtf8(std::string_view text);

}  // namespace quintora
