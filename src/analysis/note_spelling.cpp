/*
 * Turns a pitch index into a readable name and decides which sign a black key is spelled with. The
 * constructor walks the tokens once, in text order, and notes where the key signature's sign
 * changes; at() checks a note's own bytes first and falls back on those notes. What at() returns
 * is meant for noteName's `spelling`.
 */
#include "analysis/note_spelling.h"

#include <algorithm>

namespace quintora {

std::string noteName(std::uint8_t pitch, char spelling) {
    static constexpr const char* sharps[12] = {"C", "C\u266F", "D", "D\u266F", "E", "F", "F\u266F",
                                               "G", "G\u266F", "A", "A\u266F", "B"};
    static constexpr const char* flats[12] = {"C", "D\u266D", "D", "E\u266D", "E", "F", "G\u266D",
                                              "G", "A\u266D", "A", "B\u266D", "B"};
    if (pitch >= 73 && pitch <= 88) {
        return std::string("fixed ") + "0123456789ABCDEF"[pitch - 73];
    }
    if (pitch < 1 || pitch > 72) {
        return "-";
    }
    // Zero-based semitone: pitch 40 gives n = 39, so table entry 3 in octave 4, D♯4 or E♭4.
    const int n = pitch - 1;
    const std::string octave = std::to_string(1 + n / 12);
    const std::string sharp = sharps[n % 12] + octave;
    const std::string flat = flats[n % 12] + octave;
    // White keys read the same in both tables, so the sign makes no difference to them.
    if (sharp == flat || spelling == '#') {
        return sharp;
    }
    return spelling == '&' ? flat : sharp + "/" + flat;
}

// Only a view of `scoreText` is kept, so those bytes must outlive this object.
NoteSpelling::NoteSpelling(const std::vector<ReadToken>& tokens,
                           std::span<const std::uint8_t> scoreText)
    : text_(scoreText) {
    char written = 0;  // the sign of the last key signature read
    char inForce = 0;
    for (const ReadToken& token : tokens) {
        if (token.first == 'K' && token.text.to - token.text.from == 3) {
            const std::uint8_t count = scoreText[token.text.from + 1];
            const std::uint8_t sign = scoreText[token.text.from + 2];
            // A count outside 1 to 7 or another sign clears the spelling, so "K0#" leaves none.
            written = count >= '1' && count <= '7' && (sign == '#' || sign == '&')
                          ? static_cast<char>(sign)
                          : 0;
        } else if (token.first == 'M' && written != inForce) {
            // Only changes are stored, in rising offset order, which the binary search in at()
            // relies on.
            inForce = written;
            keys_.emplace_back(token.text.from, inForce);
        }
    }
}

char NoteSpelling::at(std::size_t from, std::size_t to) const {
    char written = 0;
    for (std::size_t i = from; i < to && i < text_.size(); ++i) {
        // If several signs are written, the last one wins.
        written = text_[i] == '#' || text_[i] == '&' ? static_cast<char>(text_[i]) : written;
    }
    if (written != 0) {
        return written;
    }
    // Finds the first change behind `from`; the entry before it is in force, and ahead of the
    // first entry there is no sign.
    const auto after =
        std::upper_bound(keys_.begin(), keys_.end(), from,
                         [](std::size_t offset, const std::pair<std::size_t, char>& key) {
                             return offset < key.first;
                         });
    return after == keys_.begin() ? 0 : std::prev(after)->second;
}

}  // namespace quintora
