#pragma once

#include <array>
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

    // What is heard: one sound for each event that does not continue the
    // one before it in its slot, lasting as long as the events that go on
    // with it (also into the parts after it). Sounds are numbered in playing
    // order of their first event.
    std::uint64_t soundCount() const { return firstSound_.back(); }

    // One sound: its number, its first event with the words of the whole
    // sound, and the text of every note it sounds (each once, the first
    // event's first).
    struct Sound {
        std::uint64_t index = 0;
        NoteEvent event;
        std::uint64_t words = 0;
        std::vector<TextRange> texts;
    };

    // As between, byIndex and ofText, by sound: the sounds heard somewhere in
    // words [from, to) (at most `limit`), sounds `first` to `first + count`,
    // and the sounds of the first hearing of every note whose text touches
    // bytes [from, to]. A sound is followed through the parts it is held
    // over, each part's notes of it read once.
    std::vector<Sound> soundsBetween(std::uint64_t from, std::uint64_t to, std::size_t limit) const;
    std::vector<Sound> soundsByIndex(std::uint64_t first, std::uint64_t count) const;
    std::vector<Sound> soundsOfText(std::uint32_t from, std::uint32_t to) const;

private:
    static constexpr std::size_t slotCount = 5;

    // An event: a part and a note of its frame list (in the map's notes()).
    struct Place {
        std::uint32_t part = 0;
        std::uint32_t note = 0;
    };

    std::uint64_t partEnd(std::uint32_t part) const;
    Numbered numbered(std::uint32_t part, std::size_t note) const;
    void findSounds();
    bool joined(std::uint32_t part, std::uint32_t note) const;
    std::uint32_t joinedBefore(std::uint32_t part, std::uint32_t note) const;
    Place headOf(Place event) const;
    std::uint64_t soundIndex(Place head) const;
    Sound soundOf(Place head) const;
    std::vector<Sound> soundsOf(const std::vector<Numbered>& events) const;

    ScoreMap map_;
    std::vector<std::uint64_t>
        firstEvent_;  // per part, the number of its first event; one more at the end
    std::vector<std::uint32_t> longestTicks_;  // per frame list, its longest note
    std::vector<std::uint32_t> endTick_;       // per frame list, where its last note ends
    // Per note: the next note of its frame list that continues it, the first
    // and the last of those it is one sound with there, and how many notes of
    // its frame list up to it (itself too) continue none.
    std::vector<std::uint32_t> nextInSound_;
    std::vector<std::uint32_t> soundFirst_;
    std::vector<std::uint32_t> soundLast_;
    std::vector<std::uint32_t> headsThrough_;
    std::vector<std::array<std::uint32_t, slotCount>> lastInSlot_;  // per frame list and slot
    std::vector<std::uint32_t> nextHeard_;  // per part, the next part that sounds
    // Per part and slot whose first note goes on from the part before: the
    // first event of the sound it goes on with.
    std::vector<std::array<Place, slotCount>> joinedHead_;
    std::vector<std::uint64_t> firstSound_;  // per part; one more at the end
    std::uint8_t lowPitch_ = 0;
    std::uint8_t highPitch_ = 0;
    std::uint64_t longestWords_ = 0;
};

}  // namespace quintora
