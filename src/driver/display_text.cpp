#include "driver/display_text.h"

namespace quintora {

namespace {

bool continuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Columns of a printable code point on a terminal: combining marks and
// zero-width characters take none, East Asian wide and emoji characters
// two, everything else one. The common ranges only, not a full table.
int codePointColumns(char32_t c) {
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) ||
        (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F)) {
        return 0;
    }
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
        (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
        (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
        (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD)) {
        return 2;
    }
    return 1;
}

}  // namespace

DisplayUnit displayUnitAt(std::span<const std::uint8_t> bytes, std::size_t pos) {
    const std::uint8_t lead = bytes[pos];
    if (lead < 0x20 || lead == 0x7F) {
        return {DisplayKind::Control, 1, 1};
    }
    if (lead < 0x80) {
        return {DisplayKind::Character, 1, 1};
    }
    // Well-formed UTF-8 only: no overlong form, no surrogate, nothing above
    // U+10FFFF (the second byte's range is narrowed for E0, ED, F0 and F4).
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    if (bytes.size() - pos < length) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t byte = bytes[pos + i];
        if (!continuation(byte) || (i == 1 && (byte < low || byte > high))) {
            return {};
        }
        code = (code << 6) | (byte & 0x3Fu);
    }
    if (code < 0xA0) {
        return {DisplayKind::Other, length, 1};  // C1 controls: CSI is among them
    }
    return {DisplayKind::Character, length, codePointColumns(code)};
}

bool isWellFormedUtf8(std::string_view text) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const DisplayUnit unit = displayUnitAt(bytes, pos);
        // A byte that starts no character is the one unit of kind Other
        // and length 1; a C1 control is Other too, but well-formed.
        if (unit.kind == DisplayKind::Other && unit.length == 1) {
            return false;
        }
        pos += unit.length;
    }
    return true;
}

}  // namespace quintora
