#include "analysis/text_conversion.h"

#include <algorithm>

#include "compiler/score_reader.h"

namespace quintora {

namespace {

constexpr std::uint8_t ctrlZ = 0x1A;

}  // namespace

TextConversion::TextConversion(std::string_view text) : text_(text) {
    scoreText_.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (c == ctrlZ) {
            break;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            droppedBefore_.push_back(scoreText_.size());  // the LF that follows is kept
            continue;
        }
        scoreText_.push_back(c);
    }
    scoreText_.push_back('\n');
    scoreText_.push_back(endMark);
}

std::size_t TextConversion::original(std::size_t offset) const {
    offset = std::min(offset, scoreText_.size() - 2);  // past the text: where it ended
    // Every CR dropped before the LF at `offset`, or at it, moves it one on;
    // an offset that is such an LF stands at its CR.
    const auto dropped = static_cast<std::size_t>(
        std::lower_bound(droppedBefore_.begin(), droppedBefore_.end(), offset) -
        droppedBefore_.begin());
    return std::min(offset + dropped, text_.size());
}

std::size_t TextConversion::converted(std::size_t offset) const {
    const std::size_t converted = scoreText_.size() - 2;
    // The converted offset c with original(c) <= offset < original(c + 1).
    std::size_t low = 0;
    std::size_t high = converted;
    while (low < high) {
        const std::size_t middle = low + (high - low + 1) / 2;
        if (original(middle) <= offset) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

}  // namespace quintora
