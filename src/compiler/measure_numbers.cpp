#include "compiler/measure_numbers.h"

#include <algorithm>

namespace quintora {

std::vector<HeardMeasure> heardMeasures(const ScoreMap& map) {
    std::vector<HeardMeasure> heard;
    const std::vector<MapMeasure>& all = map.measures();
    for (std::uint32_t p = 0; p < map.parts().size(); ++p) {
        const MapPart& part = map.parts()[p];
        for (const MapMeasure& measure : map.measuresOf(part)) {
            HeardMeasure entry;
            entry.number = static_cast<std::uint32_t>(heard.size() + 1);
            entry.part = p;
            entry.measure = static_cast<std::uint32_t>(&measure - all.data());
            entry.start = map.startOf(part, measure);
            entry.words = std::uint64_t{measure.ticks} * part.wordsPerTick;
            heard.push_back(entry);
        }
    }
    return heard;
}

std::vector<std::uint32_t> firstHeardNumbers(const ScoreMap& map) {
    std::vector<std::uint32_t> numbers;
    numbers.reserve(map.parts().size());
    std::uint32_t next = 1;
    for (const MapPart& part : map.parts()) {
        numbers.push_back(next);
        next += static_cast<std::uint32_t>(map.measuresOf(part).size());
    }
    return numbers;
}

std::vector<std::uint32_t> writtenMeasureNumbers(const ScoreMap& map) {
    // The reader only moves forward, but for the jump back of a repeat group,
    // and measures are compiled in reading order: a measure ending beyond
    // every earlier one ends on a bar line read for the first time, and one
    // that does not ends on a bar line read before, or between two.
    const std::vector<MapMeasure>& all = map.measures();
    std::vector<std::uint32_t> firstReadEnds;  // rising
    std::vector<std::uint32_t> numbers(all.size());
    for (std::size_t m = 0; m < all.size(); ++m) {
        const std::uint32_t end = all[m].text.to.byte;
        if (firstReadEnds.empty() || end > firstReadEnds.back()) {
            firstReadEnds.push_back(end);
            numbers[m] = static_cast<std::uint32_t>(firstReadEnds.size());
        } else {
            numbers[m] = static_cast<std::uint32_t>(
                std::upper_bound(firstReadEnds.begin(), firstReadEnds.end(), end) -
                firstReadEnds.begin());
        }
    }
    return numbers;
}

}  // namespace quintora
