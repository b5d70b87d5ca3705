#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quintora {

// How a position's character counts the letters of its line: UTF-16 code
// units (the protocol's default: a letter of four UTF-8 bytes counts two) or
// UTF-8 bytes, when the client offers that.
enum class PositionEncoding { Utf16, Utf8 };

// A place in a document as the protocol gives it: both from 0.
struct LspPosition {
    std::uint64_t line = 0;
    std::uint64_t character = 0;
};

// The lines of one document text, for turning byte offsets into positions
// and back. A line ends at LF, CR LF or a lone CR, as the protocol counts
// them. Bytes that are no well-formed UTF-8 count one unit each. The text
// must outlive the index. One thread at a time: it remembers the line it
// found last.
class LineIndex {
public:
    explicit LineIndex(std::string_view text);

    // The position of the byte at `offset` (the end of the text past it).
    LspPosition positionOf(std::size_t offset, PositionEncoding encoding) const;

    // The byte offset of `position`: a line past the last is the end of the
    // text, a character past the end of its line (or inside a letter) the
    // end of that line (the start of that letter).
    std::size_t offsetOf(LspPosition position, PositionEncoding encoding) const;

    std::size_t lineCount() const { return lineStarts_.size(); }

private:
    // The end of line `line`'s content, its line break left out.
    std::size_t contentEnd(std::size_t line) const;

    std::string_view text_;
    std::vector<std::size_t> lineStarts_;
    mutable std::size_t lastLine_ = 0;  // the line positionOf found last
};

// The UTF-8 sequence starting at `pos` of `text`: its length in bytes (1
// for a byte that starts no well-formed sequence) and its UTF-16 units.
struct Utf8Letter {
    std::size_t bytes = 1;
    std::size_t units = 1;
};

Utf8Letter utf8LetterAt(std::string_view text, std::size_t pos);

}  // namespace quintora
