#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/score_reading.h"

namespace quintora {

// The name of a pitch index with the musical signs, the one naming of the
// editor's help (hover, note names) and of the page's piano roll: a tempered
// pitch (1..72) with its octave, "E4", "F♯3", a black key with the sign
// `spelling` ('#' or '&') or with both names when there is none ("C♯4/D♭4");
// a fixed pitch (73..88) by the digit that writes it in the fixed-pitch mode
// ("fixed 4", "fixed F"); "-" for any other index.
std::string noteName(std::uint8_t pitch, char spelling);

// The sign each note of one compilation is spelled with: the accidental its
// token writes ("2&" is E♭4), else the sign of the key signature in force at
// it (the B of F major is B♭), else none. A key signature is in force from
// the bar line after it, as the compiler reads it.
class NoteSpelling {
public:
    // `tokens` as the analysis read them from `scoreText`, the converted text.
    NoteSpelling(const std::vector<ReadToken>& tokens, std::span<const std::uint8_t> scoreText);

    // The sign of the note token at [from, to) of the converted text: '#',
    // '&' or 0.
    char at(std::size_t from, std::size_t to) const;

private:
    std::span<const std::uint8_t> text_;
    // From each bar line on (its offset), the key signature's sign.
    std::vector<std::pair<std::size_t, char>> keys_;
};

}  // namespace quintora
