#include "lsp/text_positions.h"

#include <algorithm>

namespace quintora {

Utf8Letter utf8LetterAt(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    std::size_t length = 1;
    std::uint8_t low = 0x80;  // the range the second byte must be in
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    }
    if (length == 1 || pos + length > text.size() || byte(pos + 1) < low || byte(pos + 1) > high) {
        return {1, 1};
    }
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            return {1, 1};
        }
    }
    return {length, length == 4 ? 2u : 1u};
}

LineIndex::LineIndex(std::string_view text) : text_(text) {
    lineStarts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            lineStarts_.push_back(i + 1);
        }
    }
}

std::size_t LineIndex::contentEnd(std::size_t line) const {
    if (line + 1 >= lineStarts_.size()) {
        return text_.size();
    }
    std::size_t end = lineStarts_[line + 1] - 1;  // the LF, or a lone CR
    if (text_[end] == '\n' && end > lineStarts_[line] && text_[end - 1] == '\r') {
        --end;
    }
    return end;
}

LspPosition LineIndex::positionOf(std::size_t offset, PositionEncoding encoding) const {
    offset = std::min(offset, text_.size());
    // Offsets mostly come in text order (diagnostics, hints): the line of the
    // one before, or the next, saves the search.
    std::size_t line = lastLine_;
    const auto holds = [&](std::size_t candidate) {
        return candidate < lineStarts_.size() && lineStarts_[candidate] <= offset &&
               (candidate + 1 == lineStarts_.size() || offset < lineStarts_[candidate + 1]);
    };
    if (!holds(line) && !holds(++line)) {
        const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
        line = static_cast<std::size_t>(after - lineStarts_.begin()) - 1;
    }
    lastLine_ = line;
    const std::size_t start = lineStarts_[line];
    if (encoding == PositionEncoding::Utf8) {
        return {line, offset - start};
    }
    std::size_t pos = start;
    while (pos < offset && static_cast<unsigned char>(text_[pos]) < 0x80) {
        ++pos;  // ASCII, the common case: one unit a byte
    }
    std::uint64_t units = pos - start;
    while (pos < offset) {
        const Utf8Letter letter = utf8LetterAt(text_, pos);
        if (pos + letter.bytes > offset) {
            break;  // inside a letter: its start
        }
        units += letter.units;
        pos += letter.bytes;
    }
    return {line, units};
}

std::size_t LineIndex::offsetOf(LspPosition position, PositionEncoding encoding) const {
    if (position.line >= lineStarts_.size()) {
        return text_.size();
    }
    const auto line = static_cast<std::size_t>(position.line);
    const std::size_t start = lineStarts_[line];
    const std::size_t end = contentEnd(line);
    if (encoding == PositionEncoding::Utf8) {
        const std::size_t offset = start + std::min<std::uint64_t>(position.character, end - start);
        // A byte offset inside a letter goes back to the letter's start.
        std::size_t pos = start;
        while (pos < offset) {
            const Utf8Letter letter = utf8LetterAt(text_, pos);
            if (pos + letter.bytes > offset) {
                break;
            }
            pos += letter.bytes;
        }
        return pos;
    }
    std::uint64_t units = 0;
    std::size_t pos = start;
    while (pos < end) {
        const Utf8Letter letter = utf8LetterAt(text_, pos);
        if (units + letter.units > position.character) {
            break;
        }
        units += letter.units;
        pos += letter.bytes;
    }
    return pos;
}

}  // namespace quintora
