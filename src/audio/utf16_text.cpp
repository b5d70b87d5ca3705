#include "audio/utf16_text.h"

#include <cstdint>

namespace quintora {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf8(std::string& out, char32_t point) {
    const auto byte = [](char32_t value) { return static_cast<char>(value); };
    if (point < 0x80) {
        out += byte(point);
    } else if (point < 0x800) {
        out += byte(0xC0 | point >> 6);
        out += byte(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += byte(0xE0 | point >> 12);
        out += byte(0x80 | (point >> 6 & 0x3F));
        out += byte(0x80 | (point & 0x3F));
    } else {
        out += byte(0xF0 | point >> 18);
        out += byte(0x80 | (point >> 12 & 0x3F));
        out += byte(0x80 | (point >> 6 & 0x3F));
        out += byte(0x80 | (point & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t point) {
    if (point < 0x10000) {
        out += static_cast<char16_t>(point);
    } else {
        point -= 0x10000;
        out += static_cast<char16_t>(0xD800 | point >> 10);
        out += static_cast<char16_t>(0xDC00 | (point & 0x3FF));
    }
}

// The code point (a surrogate's value included) that starts at `text[at]`,
// and the bytes it takes; replacement and 1 for a byte that starts none.
// Overlong forms and values past U+10FFFF are not characters.
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    std::size_t length = 0;
    char32_t point = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        return {lead, 1};
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, point = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, point = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, point = lead & 0x07u, least = 0x10000;
    } else {
        return {replacement, 1};
    }
    if (text.size() - at < length) {
        return {replacement, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return {replacement, 1};
        }
        point = point << 6 | (next & 0x3Fu);
    }
    if (point < least || point > 0x10FFFF) {
        return {replacement, 1};
    }
    return {point, length};
}

}  // namespace

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char32_t unit = text[at];
        if (isHighSurrogate(unit) && at + 1 < text.size() && isLowSurrogate(text[at + 1])) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[at + 1] - 0xDC00u));
            ++at;
        } else {
            appendUtf8(out, unit);  // an unpaired surrogate too: see the header
        }
    }
    return out;
}

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto [point, length] = decodeAt(text, at);
        appendUtf16(out, point);
        at += length;
    }
    return out;
}

}  // namespace quintora
