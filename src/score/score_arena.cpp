#include "score/score_arena.h"

#include <cassert>

namespace quintora {

namespace {

// The two references are stored little-endian, as offsets into the arena.
std::uint32_t readWord(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void writeWord(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace

PartHeader ScoreArena::header(std::uint32_t offset) const {
    assert(offset + partHeaderSize <= arenaSize);
    const std::uint8_t* at = bytes.data() + offset;
    PartHeader h;
    h.next = readWord(at);
    h.id = at[4];
    for (std::size_t s = 0; s < h.waves.size(); ++s) {
        h.waves[s] = at[5 + s];
    }
    h.tempoUnit = at[10];
    h.tempo = at[11];
    h.frames = readWord(at + 12);
    return h;
}

void ScoreArena::writeHeader(std::uint32_t offset, const PartHeader& h) {
    assert(offset + partHeaderSize <= arenaSize);
    std::uint8_t* at = bytes.data() + offset;
    writeWord(at, h.next);
    at[4] = h.id;
    for (std::size_t s = 0; s < h.waves.size(); ++s) {
        at[5 + s] = h.waves[s];
    }
    at[10] = h.tempoUnit;
    at[11] = h.tempo;
    writeWord(at + 12, h.frames);
}

void ScoreArena::setNext(std::uint32_t headerOffset, std::uint32_t next) {
    assert(headerOffset + partHeaderSize <= arenaSize);
    writeWord(bytes.data() + headerOffset, next);
}

Frame ScoreArena::frame(std::uint32_t offset) const {
    assert(offset + frameSize <= arenaSize);
    Frame f;
    f.duration = bytes[offset];
    for (std::size_t s = 0; s < f.pitch.size(); ++s) {
        f.pitch[s] = bytes[offset + 1 + s];
    }
    return f;
}

std::optional<std::uint32_t> ScoreArena::findPart(std::uint8_t id) const {
    for (const PartEntry& part : parts()) {
        if (part.header.id == id) {
            return part.offset;
        }
    }
    return std::nullopt;
}

std::optional<PartEntry> PartEntry::at(const ScoreArena& arena, std::uint32_t offset) {
    if (offset + partHeaderSize > arenaSize) {
        return std::nullopt;
    }
    return PartEntry{offset, arena.header(offset)};
}

std::optional<PartEntry> PartEntry::next(const ScoreArena& arena, const PartEntry& entry) {
    if (entry.header.next <= entry.offset) {
        return std::nullopt;  // 0 ends the list; a link back would loop
    }
    return at(arena, entry.header.next);
}

std::optional<FrameEntry> FrameEntry::at(const ScoreArena& arena, std::uint32_t offset) {
    if (offset + frameSize > arenaSize || arena.bytes[offset] == 0) {
        return std::nullopt;  // the terminator, or the end of the arena
    }
    return FrameEntry{offset, arena.frame(offset)};
}

}  // namespace quintora
