#pragma once

#include <array>
#include <cstdint>

#include "compiler/compiler_state.h"

namespace quintora {

struct Compilation;

// A note or rest in one byte: bit 7 the direction, bits 4..6 the class, bits
// 0..3 the degree (for tempered classes, degree 0 with bit 7 clear is 16).
using NoteCode = std::uint8_t;

enum class NoteClass : std::uint8_t {
    InForce = 0x00,
    Natural = 0x10,
    Sharp = 0x20,
    DoubleSharp = 0x30,
    Flat = 0x40,
    DoubleFlat = 0x50,
    FixedPitch = 0x60,
    Rest = 0x70,
};

inline constexpr NoteClass noteClass(NoteCode code) {
    return NoteClass(code & 0x70);
}

inline constexpr NoteCode restCode = 0x70;

struct NoteEntry {
    std::uint8_t duration = 0xFF;  // 1..254 ticks; 0xFF is the buffer's end mark
    NoteCode code = 0;
};

inline constexpr int voiceBufferEntries = 256;

// One voice's entries since the last flush: at most 255, the last place is for
// the end mark. `cursor` is where the next entry goes.
struct VoiceBuffer {
    std::array<NoteEntry, voiceBufferEntries> entries{};
    int cursor = 0;
};

using VoiceBuffers = std::array<VoiceBuffer, voiceCount>;

// Reads one note or rest token whose first character `c` is already consumed
// and appends its entry (two with an articulation) to the current voice.
// Throws CompileError 2 for a character that starts no note, 7 for a full voice.
void readNote(Compilation& compilation, std::uint8_t c);

// Reads the ":" and "." suffix of a duration letter of `base` ticks and sets
// `noteDuration`. Throws CompileError 6 above 255 ticks.
void setDuration(Compilation& compilation, std::uint8_t base);

}  // namespace quintora
