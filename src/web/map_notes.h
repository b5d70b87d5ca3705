#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compiler/score_map.h"

namespace quintora {

// A score map kept for the page's piano roll, which reads only the notes it
// draws: the note events sounding in a stretch of words, the event at a
// place in playing order, and the first hearing of the notes a stretch of
// text wrote. What it keeps beside the map grows with the parts and the
// compiled notes (the text), never with the events heard (a part replayed a
// thousand times is its notes once). Events are numbered in playing order,
// as ScoreMap::forEachNoteEvent gives them.
class MapNotes {
public:
    explicit MapNotes(ScoreMap map);

    const ScoreMap& map() const { return map_; }

    std::uint64_t eventCount() const { return firstEvent_.back(); }

    // The lowest and highest pitch of any note (0 and 0 for none) and the
    // longest event in words.
    std::uint8_t lowPitch() const { return lowPitch_; }

    std::uint8_t highPitch() const { return highPitch_; }

    std::uint64_t longestWords() const { return longestWords_; }

    // One event and its number in playing order.
    struct Numbered {
        std::uint64_t index = 0;
        NoteEvent event;
    };

    // The events that sound somewhere in words [from, to) (a note of no
    // words as if it lasted one), in playing order, at most `limit` of them.
    std::vector<Numbered> between(std::uint64_t from, std::uint64_t to, std::size_t limit) const;

    // Events `first` to `first + count` in playing order (fewer past the end).
    std::vector<Numbered> byIndex(std::uint64_t first, std::uint64_t count) const;

    // The first hearing of every compiled note whose text touches bytes
    // [from, to] (overlaps it, or ends or starts at one of its ends), in
    // playing order.
    std::vector<Numbered> ofText(std::uint32_t from, std::uint32_t to) const;

private:
    std::uint64_t partEnd(std::uint32_t part) const;
    Numbered numbered(std::uint32_t part, std::size_t note) const;

    ScoreMap map_;
    std::vector<std::uint64_t>
        firstEvent_;  // per part, the number of its first event; one more at the end
    std::vector<std::uint32_t> longestTicks_;  // per frame list, its longest note
    std::vector<std::uint32_t> endTick_;       // per frame list, where its last note ends
    std::uint8_t lowPitch_ = 0;
    std::uint8_t highPitch_ = 0;
    std::uint64_t longestWords_ = 0;
};

}  // namespace quintora
