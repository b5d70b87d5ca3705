#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/score_analysis.h"

namespace quintora {

enum class OutlineKind { Part, Label };

// One entry of a score's outline: a part, or a bar label inside it.
struct OutlineEntry {
    OutlineKind kind = OutlineKind::Part;
    std::string name;                    // "P01", "R01", "part 2"; "M12" for a label
    std::string detail;                  // when it sounds
    ByteRange range;                     // all of it, in the editor's text
    ByteRange selection;                 // the token that names it, inside `range`
    std::vector<OutlineEntry> children;  // a part's labels
};

// The parts of the score in playing order, each with the bar labels written
// in it, the number of their measure in playing order (the written one
// beside it where they differ) and its time (a label read again by a repeat
// group gives each pass's), from the score map. Empty for a score with a
// fault.
std::vector<OutlineEntry> scoreOutline(const ScoreAnalysis& analysis, std::string_view text);

}  // namespace quintora
