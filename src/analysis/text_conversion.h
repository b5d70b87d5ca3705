#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quintora {

// The loader's conversion of an editor's text (a Ctrl-Z ends it, CR LF
// becomes LF) with the way back: byte offsets of the converted text, which
// the compiler and its score map count in, to offsets of the editor's text
// and the other way. The text must outlive it.
class TextConversion {
public:
    explicit TextConversion(std::string_view text);

    // The converted text, then one LF and the end mark: what the compiler reads.
    const std::vector<std::uint8_t>& scoreText() const { return scoreText_; }

    // Where converted byte `offset` stands in the editor's text.
    std::size_t original(std::size_t offset) const;

    // The converted offset of the editor's byte `offset` (the LF of its
    // CR LF for a CR that was dropped; the end for a place past the Ctrl-Z).
    std::size_t converted(std::size_t offset) const;

private:
    std::string_view text_;
    std::vector<std::uint8_t> scoreText_;
    // The converted offsets of the LFs whose CR was dropped, in order.
    std::vector<std::size_t> droppedBefore_;
};

}  // namespace quintora
