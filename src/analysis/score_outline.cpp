#include "analysis/score_outline.h"

#include "analysis/score_time.h"
#include "analysis/text_conversion.h"
#include "compiler/measure_numbers.h"

namespace quintora {

namespace {

bool isHex(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The part whose own frames hold a measure, in map.parts(); noIndex for the
// frames written after a replay, that no part plays.
std::uint32_t ownerOf(const ScoreMap& map, const MapMeasure& measure) {
    for (std::uint32_t p = 0; p < map.parts().size(); ++p) {
        const MapPart& part = map.parts()[p];
        if (part.owner == p && part.frameList == measure.frameList) {
            return p;
        }
    }
    return noIndex;
}

}  // namespace

std::vector<OutlineEntry> scoreOutline(const ScoreAnalysis& analysis, std::string_view text) {
    std::vector<OutlineEntry> outline;
    if (!analysis.map) {
        return outline;
    }
    const ScoreMap& map = *analysis.map;
    const TextConversion conversion(text);
    const std::vector<std::uint8_t>& bytes = conversion.scoreText();
    const auto rangeOf = [&](std::size_t from, std::size_t to) {
        return ByteRange{conversion.original(from), conversion.original(to)};
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> partText;  // converted [from, to)
    for (std::uint32_t p = 1; p < map.parts().size(); ++p) {        // 0 is the empty list head
        const MapPart& part = map.parts()[p];
        const std::uint32_t from = part.text.from.byte;
        const std::uint32_t to = part.text.to.byte;
        if (to <= from) {
            continue;  // nothing written: the part the end of the text closed at once
        }
        OutlineEntry entry;
        const bool named = (bytes[from] == 'P' || bytes[from] == 'R') && from + 2 < to &&
                           isHex(bytes[from + 1]) && isHex(bytes[from + 2]);
        if (named) {
            entry.name = std::string(reinterpret_cast<const char*>(bytes.data() + from), 3);
        } else if (part.number != 0) {
            entry.name = "part " + std::to_string(part.number);
        } else {
            entry.name = "silent part";
        }
        if (part.owner != p) {
            entry.name += " (replays part " + std::to_string(map.parts()[part.owner].number) + ")";
        }
        entry.detail =
            part.words == 0 ? "silent" : spanTime(part.start, part.words, map.totalWords());
        entry.range = rangeOf(from, to);
        entry.selection = rangeOf(from, from + (named ? 3 : 1));
        outline.push_back(std::move(entry));
        partText.emplace_back(from, to);
    }
    const std::vector<std::uint32_t> firstHeard = firstHeardNumbers(map);
    const std::vector<std::uint32_t> written = writtenMeasureNumbers(map);
    for (const MapLabel& label : map.labels()) {
        const std::uint32_t from = label.text.from.byte;
        std::size_t holder = outline.size();
        for (std::size_t i = 0; i < partText.size(); ++i) {
            if (partText[i].first <= from && from < partText[i].second) {
                holder = i;
            }
        }
        if (holder == outline.size()) {
            continue;
        }
        const MapMeasure& measure = map.measures()[label.measure];
        const std::uint32_t owner = ownerOf(map, measure);
        // Where its own part plays it: its number in playing order, and when.
        std::uint32_t number = 0;  // 0: never heard
        std::string time;
        if (owner != noIndex) {
            const MapPart& part = map.parts()[owner];
            number =
                firstHeard[owner] + (label.measure - map.frameLists()[part.frameList].firstMeasure);
            time = clockTime(map.startOf(part, measure), map.totalWords());
        }
        std::vector<OutlineEntry>& labels = outline[holder].children;
        const ByteRange range = rangeOf(from, label.text.to.byte);
        bool again = false;  // the same label on a later pass of a repeat group
        for (OutlineEntry& earlier : labels) {
            if (earlier.range.begin == range.begin) {
                earlier.detail += number == 0 ? "" : ", " + std::to_string(number) + " at " + time;
                again = true;
            }
        }
        if (again) {
            continue;
        }
        OutlineEntry entry;
        entry.kind = OutlineKind::Label;
        entry.name = "M" + std::string(map.labelName(label));
        const std::string writtenText = "written measure " + std::to_string(written[label.measure]);
        if (number == 0) {
            entry.detail = writtenText + ", never heard";
        } else {
            entry.detail = "measure " + std::to_string(number);
            if (number != written[label.measure]) {
                entry.detail += " (" + writtenText + ")";
            }
            entry.detail += " at " + time;
        }
        entry.range = range;
        entry.selection = range;
        labels.push_back(std::move(entry));
    }
    return outline;
}

}  // namespace quintora
