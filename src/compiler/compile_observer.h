#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "compiler/notes.h"

namespace quintora {

// A stretch of the converted score text: byte offsets [from, to).
struct TextBytes {
    std::size_t from = 0;
    std::size_t to = 0;
};

// What the frame builder has just written for one flush.
struct FlushedMeasure {
    std::uint32_t firstFrame = 0;  // arena offsets of the frames written, [first, end)
    std::uint32_t endFrame = 0;
    // The frame list they belong to: the one that follows the header slot of
    // the part being compiled (after "R" a list that no header refers to).
    std::uint32_t frameList = 0;
    std::array<std::uint8_t, voiceCount> slotOfVoice{};  // the voice layout in force
    std::size_t textEnd = 0;  // end of the measure's last token ("M" included)
};

// Told, in the order the compiler reads the text, what it reads and writes:
// enough to follow every note from its token to its frames without looking
// into the compiler. Positions are offsets into the converted text, always
// at the edges of tokens. Compiling is the same with or without an observer.
//
// Positions only move forward, except right after readJumped.
class CompileObserver {
public:
    virtual ~CompileObserver() = default;

    // A part's text begins at `at`: its first token, or its "P" or "R".
    virtual void partOpened(std::size_t at) = 0;
    // A measure's first token begins at `at`: the first one after the last
    // flush, or after the read position jumped back.
    virtual void measureOpened(std::size_t at) = 0;
    // "(" read: a later ")" may set the read position back to `at`.
    virtual void repeatOpened(std::size_t at) = 0;
    // ")" set the read position back to `to` (a position given to repeatOpened).
    virtual void readJumped(std::size_t to) = 0;
    // A note or rest token of `voice` (0..4) at `text` appended `entries`:
    // one, or with an articulation the sounding entry and then its rest, with
    // their final lengths.
    virtual void noteRead(std::uint8_t voice, std::span<const NoteEntry> entries,
                          TextBytes text) = 0;
    // The voice buffers were flushed (at every "M", "P", "R" and at the end);
    // `measure.firstFrame == measure.endFrame` when they were empty.
    virtual void measureBuilt(const FlushedMeasure& measure) = 0;
    // The label read behind "M" (never empty), right after that bar's flush.
    virtual void labelRead(TextBytes text) = 0;
    // The part being compiled was closed into the header at `header`; its
    // text ends at `textEnd`.
    virtual void partClosed(std::uint32_t header, std::size_t textEnd) = 0;
    // "R" with `id` at `text` found the header `target`; the reference is
    // the part that the next partClosed closes.
    virtual void referenceRead(TextBytes text, std::uint8_t id, std::uint32_t target) = 0;

    // Any token was read whole: a command with its arguments ("M" with its
    // label, ")" with its digit, before it jumps) or a note, starting with
    // the byte `first`; `voice` (0..4) is the voice selected after it. For
    // an editor that explains commands; the map needs none of it.
    virtual void tokenRead(std::uint8_t first, TextBytes text, std::uint8_t voice) {
        (void)first;
        (void)text;
        (void)voice;
    }
};

}  // namespace quintora
