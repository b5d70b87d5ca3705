#include "analysis/text_conversion.h"

#include <algorithm>

#include "compiler/score_reader.h"

namespace quintora {

namespace {

constexpr std::uint8_t ctrlZ = 0x1A;

}  // namespace

TextConversion::TextConversion(std::string_view text) : text_(text) {
    // A Ctrl-Z ends the text; up to it the bytes are copied in runs between
    // CRs (most texts are one run: a hover converts the whole text again).
    const std::size_t end = std::min(text.find(static_cast<char>(ctrlZ)), text.size());
    scoreText_.reserve(end + 2);
    std::size_t from = 0;
    while (from < end) {
        const std::size_t at = std::min(text.find('\r', from), end);
        scoreText_.insert(scoreText_.end(), text.begin() + static_cast<std::ptrdiff_t>(from),
                          text.begin() + static_cast<std::ptrdiff_t>(at));
        if (at == end) {
            break;
        }
        if (at + 1 < end && text[at + 1] == '\n') {
            droppedBefore_.push_back(scoreText_.size());  // the LF that follows is kept
        } else {
            scoreText_.push_back('\r');
        }
        from = at + 1;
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
