/*
 * Indexes a score map once, in the constructor, and then answers queries about it by binary search
 * and short walks. Two numberings run side by side: events (each note each time a part plays it)
 * and sounds (events held together as one), each with running totals per part that turn a number
 * into a part and a place in it. The event queries find parts and notes directly. The sound
 * queries by range and by text first gather events, then trace each back to the event that begins
 * its sound and forward to its end. The queries are const and return fresh vectors, so the indexes
 * stay as the constructor left them.
 */
#include "map_notes.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace quintora {

// The map is moved in before anything is measured, so every index below refers to the copy held
// here.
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
        // A low pitch of 0 stands for "none yet", so the first note sets it instead of losing to
        // the initial 0.
        lowPitch_ = lowPitch_ == 0 ? note.pitch : std::min(lowPitch_, note.pitch);
        highPitch_ = std::max(highPitch_, note.pitch);
    }
    firstEvent_.reserve(map_.parts().size() + 1);
    std::uint64_t events = 0;
    for (const MapPart& part : map_.parts()) {
        // Running totals: parts of 3, 0 and 2 notes give 0, 3, 3, and the push after the loop adds
        // 5, the count of all events.
        firstEvent_.push_back(events);
        events += map_.notesOf(part).size();
        if (part.frameList != noIndex) {
            longestWords_ = std::max(
                longestWords_, std::uint64_t{longestTicks_[part.frameList]} * part.wordsPerTick);
        }
    }
    firstEvent_.push_back(events);
    findSounds();
}

// Works in two stages, and the order matters: the links inside each frame list are finished first,
// because joining the parts calls headOf, which reads them.
void MapNotes::findSounds() {
    const std::vector<MapFrameList>& lists = map_.frameLists();
    const std::vector<MapNote>& notes = map_.notes();
    const std::vector<MapPart>& parts = map_.parts();
    nextInSound_.assign(notes.size(), noIndex);
    soundFirst_.resize(notes.size());
    soundLast_.resize(notes.size());
    headsThrough_.resize(notes.size());
    lastInSlot_.resize(lists.size());
    for (std::size_t f = 0; f < lists.size(); ++f) {
        std::array<std::uint32_t, slotCount>& last = lastInSlot_[f];
        last.fill(noIndex);
        std::uint32_t heads = 0;
        for (std::uint32_t n = lists[f].firstNote; n < lists[f].endNote; ++n) {
            const std::uint32_t before = last[notes[n].slot];
            // A note marked as continuing, with no earlier note in its slot here, still counts as
            // a head of this list. Whether it goes on from the part before differs from part to
            // part, so joined() decides that later.
            if (notes[n].continues && before != noIndex) {
                nextInSound_[before] = n;
                soundFirst_[n] = soundFirst_[before];
            } else {
                soundFirst_[n] = n;
                ++heads;
            }
            headsThrough_[n] = heads;
            last[notes[n].slot] = n;
        }
        // Backwards, so that the note after this one in the sound already knows its last note. The
        // test comes before the decrement, so the loop also ends properly when firstNote is 0.
        for (std::uint32_t n = lists[f].endNote; n-- > lists[f].firstNote;) {
            soundLast_[n] = nextInSound_[n] == noIndex ? n : soundLast_[nextInSound_[n]];
        }
    }
    nextHeard_.assign(parts.size(), noIndex);
    joinedHead_.resize(parts.size());
    firstSound_.reserve(parts.size() + 1);
    std::uint64_t sounds = 0;
    std::uint32_t heardBefore = noIndex;
    for (std::uint32_t p = 0; p < parts.size(); ++p) {
        firstSound_.push_back(sounds);
        const MapPart& part = parts[p];
        if (part.frameList != noIndex &&
            lists[part.frameList].endNote > lists[part.frameList].firstNote) {
            const MapFrameList& list = lists[part.frameList];
            // Heads that go on from the part before belong to a sound already counted there: 5
            // heads with 2 of them joined add 3 sounds. The check for an empty list above keeps
            // endNote - 1 inside the list.
            sounds += headsThrough_[list.endNote - 1] - joinedBefore(p, list.endNote);
        }
        // A part of no words is left out of the chain, so the parts on either side of it are
        // linked directly.
        if (part.words == 0) {
            continue;
        }
        // The parts that sound join as the score map says: a slot's first
        // note goes on from the last note in that slot of the part before.
        if (heardBefore != noIndex) {
            nextHeard_[heardBefore] = p;
            for (std::uint8_t s = 0; s < slotCount; ++s) {
                const std::uint32_t last = lastInSlot_[parts[heardBefore].frameList][s];
                if ((part.joinedSlots >> s & 1) && last != noIndex) {
                    // Parts are taken in order, so the part before has its own joined heads
                    // already. A sound held over parts 2, 3 and 4 is therefore stored for part 4
                    // as its event in part 2, and headOf never has to walk back.
                    joinedHead_[p][s] = headOf({heardBefore, last});
                }
            }
        }
        heardBefore = p;
    }
    firstSound_.push_back(sounds);
}

// Whether `note` (of the frame list of `part`) goes on there from the part
// heard before.
bool MapNotes::joined(std::uint32_t part, std::uint32_t note) const {
    const MapNote& n = map_.notes()[note];
    // Bit s of joinedSlots stands for slot s: the value 5 (binary 101) joins slots 0 and 2.
    return n.startTick == 0 && (map_.parts()[part].joinedSlots >> n.slot & 1);
}

// How many notes of the frame list of `part` before `note` go on from the
// part heard before (only notes at its start can).
std::uint32_t MapNotes::joinedBefore(std::uint32_t part, std::uint32_t note) const {
    const MapFrameList& list = map_.frameLists()[map_.parts()[part].frameList];
    std::uint32_t count = 0;
    // Notes lie in order of start tick, so the first one past tick 0 ends the count.
    for (std::uint32_t n = list.firstNote; n < note && map_.notes()[n].startTick == 0; ++n) {
        count += joined(part, n) ? 1 : 0;
    }
    return count;
}

// Goes to the first note of the sound within the frame list, then, if that note is joined, takes
// the stored head from an earlier part.
MapNotes::Place MapNotes::headOf(Place event) const {
    const std::uint32_t first = soundFirst_[event.note];
    return joined(event.part, first) ? joinedHead_[event.part][map_.notes()[first].slot]
                                     : Place{event.part, first};
}

// Needs a head as headOf gives it. With 10 sounds before the part, a head that is the 4th of its
// list and 2 joined notes before it, the number is 10 + 4 - 1 - 2 = 11.
std::uint64_t MapNotes::soundIndex(Place head) const {
    return firstSound_[head.part] + headsThrough_[head.note] - 1 -
           joinedBefore(head.part, head.note);
}

// Follows the sound from its head, one part per turn of the loop. Each turn moves to a later part,
// so the loop ends.
MapNotes::Sound MapNotes::soundOf(Place head) const {
    const std::vector<MapNote>& notes = map_.notes();
    const std::vector<MapPart>& parts = map_.parts();
    Sound sound;
    sound.index = soundIndex(head);
    sound.event = map_.noteEvent(head.part, notes[head.note]);
    // A part replayed plays the same notes again: their texts are taken once.
    std::unordered_set<std::uint32_t> walked;
    std::unordered_set<std::uint64_t> texts;
    Place at = head;
    for (;;) {
        if (walked.insert(at.note).second) {
            for (std::uint32_t n = at.note; n != noIndex; n = nextInSound_[n]) {
                const TextRange& text = notes[n].text;
                // Both ends of the text are packed into one key, the start in the upper half, so
                // notes compiled from the same text add it once.
                if (texts.insert(std::uint64_t{text.from.byte} << 32 | text.to.byte).second) {
                    sound.texts.push_back(text);
                }
            }
        }
        const std::uint32_t last = soundLast_[at.note];
        const NoteEvent ends = map_.noteEvent(at.part, notes[last]);
        // Overwritten on each turn, so the last part reached decides the length. A sound starting
        // at word 1000 whose last event starts at 1800 and lasts 200 is 1000 words long.
        sound.words = ends.start + ends.words - sound.event.start;
        const std::uint8_t slot = notes[last].slot;
        const std::uint32_t next = nextHeard_[at.part];
        // The sound can cross into the next part only from the last note of its slot here, and
        // only if that part joins the slot.
        if (next == noIndex || last != lastInSlot_[parts[at.part].frameList][slot] ||
            !(parts[next].joinedSlots >> slot & 1)) {
            return sound;
        }
        // It goes on with the next part's note in that slot at its start.
        const MapFrameList& list = map_.frameLists()[parts[next].frameList];
        std::uint32_t first = list.firstNote;
        while (first < list.endNote && notes[first].startTick == 0 && notes[first].slot != slot) {
            ++first;
        }
        if (first == list.endNote || notes[first].startTick != 0) {
            return sound;
        }
        at = {next, first};
    }
}

// Several events can lead back to one head, possibly in an earlier part, so the result may hold
// fewer sounds than events, and some may begin before the stretch asked for.
std::vector<MapNotes::Sound> MapNotes::soundsOf(const std::vector<Numbered>& events) const {
    std::vector<std::pair<std::uint64_t, Place>> heads;
    heads.reserve(events.size());
    for (const Numbered& numbered : events) {
        const std::uint32_t part = numbered.event.part;
        // From event number to note: event 12 in a part whose first event is 10, with a frame list
        // starting at note 40, is note 42.
        const auto note =
            static_cast<std::uint32_t>(map_.frameLists()[map_.parts()[part].frameList].firstNote +
                                       (numbered.index - firstEvent_[part]));
        const Place head = headOf({part, note});
        heads.emplace_back(soundIndex(head), head);
    }
    // The heads need not come in order of sound number, and unique drops only neighbours, so they
    // are sorted first.
    std::sort(heads.begin(), heads.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    heads.erase(std::unique(heads.begin(), heads.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                heads.end());
    std::vector<Sound> sounds;
    sounds.reserve(heads.size());
    for (const auto& [index, head] : heads) {
        sounds.push_back(soundOf(head));
    }
    return sounds;
}

// The limit counts events, before those of one sound are merged.
std::vector<MapNotes::Sound> MapNotes::soundsBetween(std::uint64_t from, std::uint64_t to,
                                                     std::size_t limit) const {
    return soundsOf(between(from, to, limit));
}

// The texts of a sound may reach outside [from, to], since soundOf gathers those of all its notes.
std::vector<MapNotes::Sound> MapNotes::soundsOfText(std::uint32_t from, std::uint32_t to) const {
    return soundsOf(ofText(from, to));
}

std::vector<MapNotes::Sound> MapNotes::soundsByIndex(std::uint64_t first,
                                                     std::uint64_t count) const {
    std::vector<Sound> found;
    const std::vector<MapNote>& notes = map_.notes();
    for (std::uint64_t i = first; i < first + count && i < soundCount(); ++i) {
        // The last part whose sounds start at or before `i` has it.
        const auto after = std::upper_bound(firstSound_.begin(), firstSound_.end() - 1, i);
        // Among parts with the same first number, this picks the last, which is the one that has
        // sounds: with 0, 3, 3 and a total of 5, sound 3 is in part 2. The total itself is kept
        // out of the search.
        const auto p = static_cast<std::uint32_t>(after - firstSound_.begin()) - 1;
        const MapFrameList& list = map_.frameLists()[map_.parts()[p].frameList];
        std::uint64_t left = i - firstSound_[p];
        std::uint32_t n = list.firstNote;
        for (; n < list.endNote && notes[n].startTick == 0; ++n) {
            // Joined notes are passed over without lowering `left`, as their sounds are numbered
            // in an earlier part.
            if (!joined(p, n) && left-- == 0) {
                break;
            }
        }
        if (n == list.endNote || notes[n].startTick != 0) {
            // Past the notes at its start, which all begin a sound there.
            const std::uint64_t heads = n == list.firstNote ? 0 : headsThrough_[n - 1];
            const std::uint32_t* through = headsThrough_.data();
            // headsThrough_ never falls within a list, so the first note to reach the wanted count
            // is the head itself. If 3 notes at the start are heads, 1 of them joined, and `left`
            // began at 4, it is now 2 and the search is for 3 + 2 + 1 = 6.
            n = static_cast<std::uint32_t>(
                std::lower_bound(through + n, through + list.endNote, heads + left + 1) - through);
        }
        found.push_back(soundOf({p, n}));
    }
    return found;
}

// Notes may ring on past the part's own words: a part at 1000 with 400 words, whose last note ends
// at tick 120 with 4 words a tick, ends at 1480.
std::uint64_t MapNotes::partEnd(std::uint32_t part) const {
    const MapPart& heard = map_.parts()[part];
    const std::uint64_t notesEnd =
        heard.frameList == noIndex ? 0
                                   : std::uint64_t{endTick_[heard.frameList]} * heard.wordsPerTick;
    // A note of no words counts as one.
    return heard.start + std::max<std::uint64_t>({heard.words, notesEnd, 1});
}

// `note` counts from the first note of the part's frame list, not from the start of the map's
// notes.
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
    // When `from` lies before the first part, the search starts at part 0.
    std::uint32_t p =
        after == parts.begin() ? 0 : static_cast<std::uint32_t>(after - parts.begin() - 1);
    while (p > 0 && partEnd(p - 1) > from) {
        --p;
    }
    for (; p < parts.size() && parts[p].start < to && found.size() < limit; ++p) {
        const MapPart& part = parts[p];
        // The part found by its start may itself have ended by `from`, and a part without a frame
        // list has no notes to give.
        if (part.frameList == noIndex || partEnd(p) <= from) {
            continue;
        }
        const std::span<const MapNote> notes = map_.notesOf(part);
        // Notes by start tick: the first that may still sound at `from`.
        const std::uint64_t back =
            std::uint64_t{longestTicks_[part.frameList]} * part.wordsPerTick + 1;
        // Held at 0 because the subtraction is unsigned. With a longest note of 100 ticks at 4
        // words each, `back` is 401: from 5000 the search starts at 4599, as a note starting
        // earlier has ended by 4998.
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
            // The search above allows for the longest note, so a shorter one may be over already.
            // A note ending exactly at `from` is left out.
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
    // With no parts this wraps around, but eventCount() is then 0 and the loop below does not run.
    std::uint32_t p = static_cast<std::uint32_t>(after - firstEvent_.begin()) - 1;
    for (std::uint64_t i = first; i < first + count && i < eventCount(); ++i) {
        // A loop and not a single step, as parts without notes share their first number with the
        // next part. The extra entry at the end of firstEvent_ keeps p + 1 in range.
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
        // A frame list that no part plays has no event to report.
        if (firstHearing[f] == noIndex) {
            continue;
        }
        for (std::uint32_t n = lists[f].firstNote; n < lists[f].endNote; ++n) {
            const TextRange& text = map_.notes()[n].text;
            // Both ends count as touching: a text from 10 to 14 is found by a cursor at 14, where
            // from and to are both 14.
            if (text.from.byte <= to && from <= text.to.byte) {
                found.push_back(numbered(firstHearing[f], n - lists[f].firstNote));
            }
        }
    }
    // The lists were walked in their own order, which need not be the order in which they are
    // first heard.
    std::sort(found.begin(), found.end(),
              [](const Numbered& a, const Numbered& b) { return a.index < b.index; });
    return found;
}

}  // namespace quintora
