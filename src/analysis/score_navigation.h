#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/score_analysis.h"

namespace quintora {

// Where an editor jumps and what it folds, offers and annotates, from the
// score map and the tokens of one compilation. Ranges are in the editor's
// text; all are empty for a score with a fault (there is no map).

// From "R" and its id to the "P" with that id.
std::optional<ByteRange> definitionAt(const ScoreAnalysis& analysis, std::string_view text,
                                      std::size_t offset);

// From a "P" with an id, or from one of its "R"s, to every "R" that replays
// that part, each place once; with `declaration` its "P" first.
std::vector<ByteRange> referencesAt(const ScoreAnalysis& analysis, std::string_view text,
                                    std::size_t offset, bool declaration);

// One range per part that spans more than one line: from its first token to
// its last.
std::vector<ByteRange> partFolds(const ScoreAnalysis& analysis, std::string_view text);

// A note's name behind its token, once for each note written (a repeat
// group's later passes add none), within [from, to) of the editor's text.
struct NoteLabel {
    std::size_t at = 0;  // the end of the note's token
    std::string name;
};

std::vector<NoteLabel> noteLabels(const ScoreAnalysis& analysis, std::string_view text,
                                  std::size_t from, std::size_t to);

// What an editor offers to write at a place.
enum class CompletionKind { Command, Degree, Skeleton };

struct CompletionOffer {
    CompletionKind kind = CompletionKind::Command;
    std::string label;   // "V", "3", "measure of five voices"
    std::string detail;  // the argument it takes, or the note's name
    std::string documentation;
    std::string insert;  // the text to write; for the skeleton a snippet with $1..$5
};

// Every command with its argument and summary, the degrees 0 to 8 with their
// names in the key in force at `offset` (the last key signature read before
// it; C major before any), and a measure of five voices.
std::vector<CompletionOffer> completionsAt(const ScoreAnalysis& analysis, std::string_view text,
                                           std::size_t offset);

}  // namespace quintora
