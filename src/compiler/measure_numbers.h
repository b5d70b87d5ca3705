#pragma once

#include <cstdint>
#include <vector>

#include "compiler/score_map.h"

namespace quintora {

// A measure's number is the one number a person meets everywhere: the
// player's --from and --to, its status line, the follow stream, the page's
// piano roll, the editor's hover and outline all count the song's measures
// in playing order, from 1: every pass of a repeat group and every replayed
// part counts its measures again, as they play. Beside it, where it helps,
// the written measure: the place of its bar line among the bar lines of the
// text, counting a measure a repeat group reads again once.

// One measure as it is heard.
struct HeardMeasure {
    std::uint32_t number = 0;   // 1, 2, ... in playing order
    std::uint32_t part = 0;     // the hearing, in map.parts()
    std::uint32_t measure = 0;  // in map.measures()
    std::uint64_t start = 0;    // first word
    std::uint64_t words = 0;
};

// The song's measures in playing order.
std::vector<HeardMeasure> heardMeasures(const ScoreMap& map);

// By part in map.parts(): the number in playing order of the first measure
// it plays, its others following it (for a part that plays none, the number
// of the next measure heard). A hearing's numbers without listing them all.
std::vector<std::uint32_t> firstHeardNumbers(const ScoreMap& map);

// By measure in map.measures(): its written number, from 1 (a measure
// written after a replay, that no part plays, has one too).
std::vector<std::uint32_t> writtenMeasureNumbers(const ScoreMap& map);

}  // namespace quintora
