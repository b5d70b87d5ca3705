#include "compiler/score_map.h"

#include "compiler/map_timing.h"
#include "score/sound_format.h"

namespace quintora {

std::span<const MapMeasure> ScoreMap::measuresOf(const MapPart& part) const {
    if (part.frameList == noIndex) {
        return {};
    }
    const MapFrameList& list = frameLists_[part.frameList];
    return std::span<const MapMeasure>(measures_).subspan(list.firstMeasure,
                                                          list.endMeasure - list.firstMeasure);
}

std::span<const MapNote> ScoreMap::notesOf(const MapPart& part) const {
    if (part.frameList == noIndex) {
        return {};
    }
    const MapFrameList& list = frameLists_[part.frameList];
    return std::span<const MapNote>(notes_).subspan(list.firstNote, list.endNote - list.firstNote);
}

NoteEvent ScoreMap::noteEvent(std::uint32_t part, const MapNote& note) const {
    const MapPart& heard = parts_[part];
    NoteEvent event;
    event.voice = note.voice;
    event.slot = note.slot;
    event.pitch = note.pitch;
    event.wave = heard.waves[note.slot % heard.waves.size()];
    event.part = part;
    event.measure = note.measure;
    event.start = heard.start + std::uint64_t{note.startTick} * heard.wordsPerTick;
    event.words = std::uint32_t{note.ticks} * heard.wordsPerTick;
    event.text = note.text;
    event.continues =
        note.continues || (note.startTick == 0 && (heard.joinedSlots >> note.slot & 1));
    return event;
}

std::uint64_t ScoreMap::noteEventCount() const {
    std::uint64_t count = 0;
    for (const MapPart& part : parts_) {
        count += notesOf(part).size();
    }
    return count;
}

std::size_t ScoreMap::memoryBytes() const {
    std::size_t bytes =
        sizeof *this + parts_.capacity() * sizeof(MapPart) +
        frameLists_.capacity() * sizeof(MapFrameList) + measures_.capacity() * sizeof(MapMeasure) +
        notes_.capacity() * sizeof(MapNote) + labels_.capacity() * sizeof(MapLabel) +
        references_.capacity() * sizeof(MapReference);
    if (labelBytes_.capacity() > std::string().capacity()) {
        bytes += labelBytes_.capacity() + 1;  // beyond the string's own record
    }
    return bytes;
}

std::string pitchName(std::uint8_t pitch) {
    static constexpr const char* semitones[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                  "F#", "G",  "G#", "A",  "A#", "B"};
    if (pitch == 0) {
        return "-";
    }
    if (pitch <= 72) {
        const int n = pitch - 1;
        return std::string(semitones[n % 12]) + std::to_string(1 + n / 12);
    }
    // Appended rather than joined with operator+, which g++ 12 flags with a
    // false -Wrestrict warning in optimised builds.
    std::string name = pitch <= 88 ? "fix" : "?";  // "?": no frame the compiler writes
    name.append(std::to_string(pitch));
    return name;
}

double pitchFrequency(std::uint8_t pitch) {
    const auto& table = mapTimingTables().pitchTable;
    if (pitch >= table.size()) {
        return 0;
    }
    // Both factors are integers below 2^15 and the divisor a power of two:
    // the quotient is exact, the same on every system.
    return static_cast<double>(table[pitch]) * sampleRate / 65536.0;
}

}  // namespace quintora
