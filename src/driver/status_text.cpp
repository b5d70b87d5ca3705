#include "driver/status_text.h"

#include <algorithm>
#include <cstdio>

#include "compiler/clock_text.h"

namespace quintora {

namespace {

std::string composeText(std::uint64_t heard, std::uint64_t total,
                        const std::vector<PartSpan>& parts, bool keysStop,
                        const StatusRange* range);

}  // namespace

std::vector<PartSpan> partSpans(const ScoreMap& map) {
    std::vector<PartSpan> parts;
    for (const MapPart& part : map.parts()) {
        if (part.number != 0) {
            parts.push_back({part.start, part.words, static_cast<int>(part.number), part.id});
        }
    }
    return parts;
}

std::string statusText(std::uint64_t heard, std::uint64_t total, const std::vector<PartSpan>& parts,
                       bool keysStop) {
    return composeText(heard, total, parts, keysStop, nullptr);
}

std::string statusText(std::uint64_t heard, std::uint64_t total, const std::vector<PartSpan>& parts,
                       bool keysStop, const StatusRange& range) {
    const std::uint64_t length = range.to - range.from;
    const std::uint64_t into =
        length == 0 ? 0 : (range.loop ? heard % length : std::min(heard, length));
    return composeText(range.from + into, total, parts, keysStop, &range);
}

namespace {

std::string composeText(std::uint64_t heard, std::uint64_t total,
                        const std::vector<PartSpan>& parts, bool keysStop,
                        const StatusRange* range) {
    std::string text = clockText(std::min(heard, total), total, ClockUnit::Seconds) + " / " +
                       clockText(total, total, ClockUnit::Seconds);
    const PartSpan* part = nullptr;
    for (const PartSpan& candidate : parts) {
        if (candidate.start <= heard || part == nullptr) {
            part = &candidate;
        }
    }
    if (part != nullptr) {
        text += "  part " + std::to_string(part->number) + " of " + std::to_string(parts.size());
        if (part->id != 0) {
            char id[16];
            std::snprintf(id, sizeof id, " (id %02X)", part->id);
            text += id;
        }
    }
    if (range != nullptr) {
        text += range->lastMeasure != range->firstMeasure ? "  measures " : "  measure ";
        text += std::to_string(range->firstMeasure);
        if (range->lastMeasure != range->firstMeasure) {
            text += '-';
            text += std::to_string(range->lastMeasure);
        }
        if (range->loop) {
            text += ", looped";
        }
    }
    if (keysStop) {
        text += "  press any key to stop";
    }
    return text;
}

}  // namespace

}  // namespace quintora
