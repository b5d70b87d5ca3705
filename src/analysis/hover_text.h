#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/note_spelling.h"
#include "analysis/score_analysis.h"

namespace quintora {

// What an editor shows when the pointer rests on a place of the score.
struct HoverText {
    ByteRange range;       // the token it is about, in the editor's text
    std::string markdown;  // a few lines for a person
};

// About the note or the part reference ("R" and its id) at byte `offset` of
// `text`, the text `analysis` was made of, from its score map: for a note
// its name with octave, semitone, frequency, length (note value and
// milliseconds), voice, measure (its number in playing order, the written
// one beside it where they differ) and label, and when it is heard (and as
// which measures when replayed); for a reference the span and length of the
// part it replays and of the replay.
// For a command, what it does with its argument, over the command and its
// argument. None elsewhere, and for a score with a fault (it has no map).
std::optional<HoverText> hoverAt(const ScoreAnalysis& analysis, std::string_view text,
                                 std::size_t offset);

}  // namespace quintora
