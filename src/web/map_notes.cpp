#include "map_notes.h"

#include <algorithm>
#include <utility>

namespace quintora {

MapNotes::MapNotes(ScoreMap map) : map_(std::move(map)) {
    const std::vector<MapFrameList>& lists = map_.frameLists();
    longestTicks_.assign(lists.size(), 0);
    endTick_.assign(lists.size(), 0);
    for (std::size_t f = 0; f < lists.size(); ++f) {
        for (std::uint32_t n = lists[f].firstNote; n < lists[f].endNote; ++n) {
            const MapNote& note = map_.notes()[n];
            longestTicks_[f] = std::max<std::uint32_t>(longestTicks_[f], note.ticks);
            endTick_[f] = std::max(endTick_[f], note.startTick + std::uint32_t{note.ticks});
        }
    }
    for (const MapNote& note : map_.notes()) {
        lowPitch_ = lowPitch_ == 0 ? note.pitch : std::min(lowPitch_, note.pitch);
        highPitch_ = std::max(highPitch_, note.pitch);
    }
    firstEvent_.reserve(map_.parts().size() + 1);
    std::uint64_t events = 0;
    for (const MapPart& part : map_.parts()) {
        firstEvent_.push_back(events);
        events += map_.notesOf(part).size();
        if (part.frameList != noIndex) {
            longestWords_ = std::max(
                longestWords_, std::uint64_t{longestTicks_[part.frameList]} * part.wordsPerTick);
        }
    }
    firstEvent_.push_back(events);
}

std::uint64_t MapNotes::partEnd(std::uint32_t part) const {
    const MapPart& heard = map_.parts()[part];
    const std::uint64_t notesEnd =
        heard.frameList == noIndex ? 0
                                   : std::uint64_t{endTick_[heard.frameList]} * heard.wordsPerTick;
    // A note of no words counts as one.
    return heard.start + std::max<std::uint64_t>({heard.words, notesEnd, 1});
}

MapNotes::Numbered MapNotes::numbered(std::uint32_t part, std::size_t note) const {
    return {firstEvent_[part] + note, map_.noteEvent(part, map_.notesOf(map_.parts()[part])[note])};
}

std::vector<MapNotes::Numbered> MapNotes::between(std::uint64_t from, std::uint64_t to,
                                                  std::size_t limit) const {
    std::vector<Numbered> found;
    const std::vector<MapPart>& parts = map_.parts();
    // Parts are in playing order, each starting where the one before ends:
    // the last one to start at or before `from`, and any before it whose
    // notes still sound then.
    auto after =
        std::upper_bound(parts.begin(), parts.end(), from,
                         [](std::uint64_t word, const MapPart& p) { return word < p.start; });
    std::uint32_t p =
        after == parts.begin() ? 0 : static_cast<std::uint32_t>(after - parts.begin() - 1);
    while (p > 0 && partEnd(p - 1) > from) {
        --p;
    }
    for (; p < parts.size() && parts[p].start < to && found.size() < limit; ++p) {
        const MapPart& part = parts[p];
        if (part.frameList == noIndex || partEnd(p) <= from) {
            continue;
        }
        const std::span<const MapNote> notes = map_.notesOf(part);
        // Notes by start tick: the first that may still sound at `from`.
        const std::uint64_t back =
            std::uint64_t{longestTicks_[part.frameList]} * part.wordsPerTick + 1;
        const std::uint64_t earliest = from > back ? from - back : 0;
        auto first = std::lower_bound(notes.begin(), notes.end(), earliest,
                                      [&](const MapNote& note, std::uint64_t word) {
                                          return map_.noteEvent(p, note).start < word;
                                      });
        for (auto it = first; it != notes.end() && found.size() < limit; ++it) {
            const NoteEvent event = map_.noteEvent(p, *it);
            if (event.start >= to) {
                break;
            }
            if (event.start + std::max<std::uint64_t>(event.words, 1) > from) {
                found.push_back(
                    {firstEvent_[p] + static_cast<std::uint64_t>(it - notes.begin()), event});
            }
        }
    }
    return found;
}

std::vector<MapNotes::Numbered> MapNotes::byIndex(std::uint64_t first, std::uint64_t count) const {
    std::vector<Numbered> found;
    auto after = std::upper_bound(firstEvent_.begin(), firstEvent_.end() - 1, first);
    std::uint32_t p = static_cast<std::uint32_t>(after - firstEvent_.begin()) - 1;
    for (std::uint64_t i = first; i < first + count && i < eventCount(); ++i) {
        while (i >= firstEvent_[p + 1]) {
            ++p;
        }
        found.push_back(numbered(p, static_cast<std::size_t>(i - firstEvent_[p])));
    }
    return found;
}

std::vector<MapNotes::Numbered> MapNotes::ofText(std::uint32_t from, std::uint32_t to) const {
    const std::vector<MapFrameList>& lists = map_.frameLists();
    // The first part to play each frame list.
    std::vector<std::uint32_t> firstHearing(lists.size(), noIndex);
    for (std::uint32_t p = 0; p < map_.parts().size(); ++p) {
        const std::uint32_t list = map_.parts()[p].frameList;
        if (list != noIndex && firstHearing[list] == noIndex) {
            firstHearing[list] = p;
        }
    }
    std::vector<Numbered> found;
    for (std::size_t f = 0; f < lists.size(); ++f) {
        if (firstHearing[f] == noIndex) {
            continue;
        }
        for (std::uint32_t n = lists[f].firstNote; n < lists[f].endNote; ++n) {
            const TextRange& text = map_.notes()[n].text;
            if (text.from.byte <= to && from <= text.to.byte) {
                found.push_back(numbered(firstHearing[f], n - lists[f].firstNote));
            }
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Numbered& a, const Numbered& b) { return a.index < b.index; });
    return found;
}

}  // namespace quintora
