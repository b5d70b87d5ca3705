#include "compiler/frame_builder.h"

#include "compiler/compile_error.h"
#include "compiler/compile_score.h"

namespace quintora {

namespace {

// Remainder in 0..m-1 for negative values too.
int floorMod(int value, int m) {
    const int r = value % m;
    return r < 0 ? r + m : r;
}

// Pitch index of `code` for voice `v`, with the settings in force now. Also
// stores the accidental that a marked note puts in force.
std::uint8_t pitchIndex(CompilerState& state, int v, NoteCode code) {
    const NoteClass kind = noteClass(code);
    if (kind == NoteClass::Rest) {
        return 0;
    }
    const int degree = code & 0x0F;
    if (kind == NoteClass::FixedPitch) {
        return static_cast<std::uint8_t>(73 + degree);
    }
    const int d = (code & 0x80) ? -degree : (degree == 0 ? 16 : degree);
    int s = 21 + d + state.voiceTranspose[static_cast<std::size_t>(v)];  // -9..52
    // Fold into the six octaves of the scale by whole octaves.
    if (s < 0) {
        s = floorMod(s, 7);
    } else if (s >= 42) {
        s = 35 + (s - 35) % 7;
    }
    const std::size_t row = (state.optionFlags & 1) ? static_cast<std::size_t>(v) : 0;
    std::int8_t& cell = state.measureAccidentals[row][static_cast<std::size_t>(s % 7)];
    switch (kind) {
        case NoteClass::Natural:
            cell = 0;
            break;
        case NoteClass::Sharp:
            cell = 1;
            break;
        case NoteClass::DoubleSharp:
            cell = 2;
            break;
        case NoteClass::Flat:
            cell = -1;
            break;
        case NoteClass::DoubleFlat:
            cell = -2;
            break;
        default:
            break;  // InForce reads the cell as it stands
    }
    int p = scaleTable[static_cast<std::size_t>(s)] + cell + state.transposition;  // -16..89
    // Fold into 1..71 by whole octaves; 72 itself is folded down too.
    if (p <= 0) {
        p = 1 + floorMod(p - 1, 12);
    } else if (p >= 72) {
        p = 60 + (p - 60) % 12;
    }
    return static_cast<std::uint8_t>(p);
}

}  // namespace

void buildFrames(Compilation& c) {
    CompilerState& state = c.state;
    ScoreArena& arena = c.arena;
    state.currentVoice = 0;
    for (VoiceBuffer& voice : c.voices) {
        voice.entries[static_cast<std::size_t>(voice.cursor)].duration = 0xFF;  // end mark
        voice.cursor = 0;  // from here on the read position
    }
    const auto& layout = voiceLayoutTable[state.voiceLayout];
    const std::uint32_t firstFrame = arena.writeCursor;
    for (;;) {
        std::uint8_t m = 0xFF;
        for (const VoiceBuffer& voice : c.voices) {
            const std::uint8_t d = voice.entries[static_cast<std::size_t>(voice.cursor)].duration;
            if (d < m) {
                m = d;
            }
        }
        if (m == 0xFF) {
            break;  // every voice is at its end mark
        }
        if (arena.writeCursor + frameSize > arenaSize) {
            c.reader.compileError(CompileErrorCode::ArenaFull);
        }
        std::uint8_t* frame = arena.bytes.data() + arena.writeCursor;
        frame[0] = m;
        for (int v = 0; v < voiceCount; ++v) {
            VoiceBuffer& voice = c.voices[static_cast<std::size_t>(v)];
            NoteEntry& entry = voice.entries[static_cast<std::size_t>(voice.cursor)];
            NoteCode code = restCode;
            if (entry.duration != 0xFF) {
                code = entry.code;
                entry.duration = static_cast<std::uint8_t>(entry.duration - m);
                if (entry.duration == 0) {
                    ++voice.cursor;
                }
            }
            // The pitch is computed afresh in every frame a note spans, so an
            // accidental stored meanwhile by a lower voice changes a held note.
            frame[1 + layout[static_cast<std::size_t>(v)]] = pitchIndex(state, v, code);
        }
        arena.writeCursor += frameSize;
    }
    for (VoiceBuffer& voice : c.voices) {
        voice.cursor = 0;
    }
    if (c.observer != nullptr) {
        c.observer->measureBuilt({firstFrame, arena.writeCursor,
                                  arena.nextHeaderSlot + partHeaderSize, layout, c.lastTokenEnd()});
        c.marks.measureFrom = Compilation::TextMarks::none;
    }
}

}  // namespace quintora
