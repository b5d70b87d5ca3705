#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

namespace quintora {

inline constexpr std::size_t arenaSize = 65536;
inline constexpr std::uint32_t partHeaderSize = 16;
inline constexpr std::uint32_t frameSize = 6;

// Byte layout of a part header in the arena (16 bytes, no alignment):
//   0  next       4 bytes, little-endian arena offset of the next header, 0 ends the list
//   4  id         0 = no id
//   5  waves[5]   waveform 0..4 per output slot
//   10 tempoUnit  1, 2, 4, 8 or 16
//   11 tempo      1..127, index into the tempo table
//   12 frames     4 bytes, little-endian arena offset of the first frame
struct PartHeader {
    std::uint32_t next = 0;
    std::uint8_t id = 0;
    std::array<std::uint8_t, 5> waves{};
    std::uint8_t tempoUnit = 0;
    std::uint8_t tempo = 0;
    std::uint32_t frames = 0;
};

// Byte layout of a frame (6 bytes): duration in ticks (0 = terminator), then a
// pitch index 0..88 per output slot.
struct Frame {
    std::uint8_t duration = 0;
    std::array<std::uint8_t, 5> pitch{};
};

// The compiled score: one fixed area written strictly forward. References
// inside it are offsets, never addresses.
class ScoreArena {
public:
    std::array<std::uint8_t, arenaSize> bytes{};

    std::uint32_t currentHeader = 0;    // header of the part closed last (or the list head)
    std::uint32_t nextHeaderSlot = 22;  // slot reserved for the part being compiled
    std::uint32_t writeCursor = 38;     // where the next frame, terminator or slot goes

    // Decoded views. `offset` + record size must lie inside the arena.
    PartHeader header(std::uint32_t offset) const;
    void writeHeader(std::uint32_t offset, const PartHeader& header);
    void setNext(std::uint32_t headerOffset, std::uint32_t next);
    Frame frame(std::uint32_t offset) const;

    // First header in list order with this id, as its offset; none at the end.
    std::optional<std::uint32_t> findPart(std::uint8_t id) const;

    template <typename Entry>
    class Walk;
    // The part list in playing order, from the list head (offset 0) on. The
    // compiler links headers only forward, so a link that does not lead
    // forward (0 included) ends the list: a damaged arena cannot make the
    // walk loop.
    Walk<struct PartEntry> parts() const;
    // The frames of one part, up to (not including) the terminator, or up to
    // where the arena ends.
    Walk<struct FrameEntry> frames(const PartHeader& header) const;
};

// A walk over records of the arena, one after another. Each kind of entry
// says where it starts (`at`) and what follows it (`next`); none ends the walk.
template <typename Entry>
class ScoreArena::Walk {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        Iterator(const ScoreArena* arena, std::optional<Entry> entry)
            : arena_(arena), entry_(entry) {}

        const Entry& operator*() const { return *entry_; }

        const Entry* operator->() const { return &*entry_; }

        Iterator& operator++() {
            entry_ = Entry::next(*arena_, *entry_);
            return *this;
        }

        bool operator==(const Iterator& other) const {
            return entry_.has_value() == other.entry_.has_value();
        }

    private:
        const ScoreArena* arena_;
        std::optional<Entry> entry_;
    };

    Walk(const ScoreArena& arena, std::uint32_t first) : arena_(arena), first_(first) {}

    Iterator begin() const { return {&arena_, Entry::at(arena_, first_)}; }

    Iterator end() const { return {&arena_, std::nullopt}; }

private:
    const ScoreArena& arena_;
    std::uint32_t first_;
};

// One header of the part list and where it lies.
struct PartEntry {
    std::uint32_t offset = 0;
    PartHeader header;

    static std::optional<PartEntry> at(const ScoreArena& arena, std::uint32_t offset);
    static std::optional<PartEntry> next(const ScoreArena& arena, const PartEntry& entry);
};

// One frame and where it lies.
struct FrameEntry {
    std::uint32_t offset = 0;
    Frame frame;

    static std::optional<FrameEntry> at(const ScoreArena& arena, std::uint32_t offset);

    static std::optional<FrameEntry> next(const ScoreArena& arena, const FrameEntry& entry) {
        return at(arena, entry.offset + frameSize);
    }
};

inline ScoreArena::Walk<PartEntry> ScoreArena::parts() const {
    return {*this, 0};
}

inline ScoreArena::Walk<FrameEntry> ScoreArena::frames(const PartHeader& header) const {
    return {*this, header.frames};
}

}  // namespace quintora
