#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/score_map.h"

namespace quintora {

// One part of the song as the listener meets it: where it starts, in output
// words from the start of the song, and how long it lasts.
struct PartSpan {
    std::uint64_t start = 0;
    std::uint64_t words = 0;
    int number = 0;       // 1, 2, ... among the parts that sound, in playing order
    std::uint8_t id = 0;  // 0: none
};

// The parts that sound (empty ones are left out), in playing order.
std::vector<PartSpan> partSpans(const ScoreMap& map);

// A range of measures being played, once or in a loop.
struct StatusRange {
    std::uint64_t from = 0;  // the song's words [from, to)
    std::uint64_t to = 0;
    std::uint32_t firstMeasure = 0;  // their numbers in playing order
    std::uint32_t lastMeasure = 0;
    bool loop = false;
};

// The text of the line after `heard` words of `total`: elapsed and total time,
// the part being heard, and the hint when keys can stop the song, such as
// "0:12 / 3:05  part 2 of 4 (id 1A)  press any key to stop".
std::string statusText(std::uint64_t heard, std::uint64_t total, const std::vector<PartSpan>& parts,
                       bool keysStop);

// The same while `range` plays: `heard` words of it, which the line shows
// as the place in the song, then the range, such as
// "0:12 / 3:05  part 2 of 4  measures 5-9, looped  press any key to stop".
std::string statusText(std::uint64_t heard, std::uint64_t total, const std::vector<PartSpan>& parts,
                       bool keysStop, const StatusRange& range);

}  // namespace quintora
