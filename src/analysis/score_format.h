#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/score_analysis.h"

namespace quintora {

// One change to a score text: the bytes `range` of the editor's text become
// `text`.
struct TextEdit {
    ByteRange range;
    std::string text;
};

// The edits that line up the voices of the measures in columns, as a
// person writing by hand does: on consecutive lines that each write a
// measure's voices side by side (`Q 0 2 V2 Q -7 V3 ... M1`), every "V", the
// closing bar line and a trailing comment start in the same column. Only
// the spaces before those move, and only ever more of them than the widest
// line needs; line breaks, tokens and comments stay as they are (score_format.cpp
// says which lines take part). None when the score has a fault, when nothing
// needs to move, or when the text so changed would not compile to exactly
// the same score. `analysis` is that of `text`. Only lines that overlap
// `within` (bytes of the editor's text) take part; by default all of them.
std::vector<TextEdit> formatScore(std::string_view text, const ScoreAnalysis& analysis,
                                  ByteRange within = {0, SIZE_MAX});

// `text` with `edits` (in order, none overlapping) applied.
std::string applyEdits(std::string_view text, const std::vector<TextEdit>& edits);

// Whether `text` with `edits` applied compiles to exactly what `text`
// compiles to: the same part list and frames, byte for byte, and the same
// waveform definitions. False when either has a fault.
bool keepsCompiledScore(std::string_view text, const std::vector<TextEdit>& edits);

}  // namespace quintora
