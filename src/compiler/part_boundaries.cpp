#include "compiler/part_boundaries.h"

#include <cassert>

#include "compiler/compile_error.h"
#include "compiler/compile_score.h"
#include "compiler/frame_builder.h"

namespace quintora {

void fillPartHeader(Compilation& c, std::uint32_t offset) {
    const CompilerState& state = c.state;
    PartHeader h;
    h.next = 0;
    h.id = state.partId;
    const auto& layout = voiceLayoutTable[state.voiceLayout];
    for (std::size_t v = 0; v < voiceCount; ++v) {
        h.waves[layout[v]] = state.voiceWave[v];
    }
    h.tempoUnit = state.tempoUnit;
    h.tempo = state.tempo;
    h.frames = state.partFrames;
    c.arena.writeHeader(offset, h);
}

void startPartList(Compilation& c) {
    ScoreArena& arena = c.arena;
    fillPartHeader(c, arena.currentHeader);  // the list head, from the initial settings
    arena.bytes[c.state.partFrames] = 0;     // its frame list is empty
    c.state.partFrames = arena.writeCursor;
}

void closePart(Compilation& c) {
    ScoreArena& arena = c.arena;
    buildFrames(c);
    // The terminator is a whole frame slot; only its duration byte is written.
    if (arena.writeCursor + frameSize > arenaSize) {
        c.reader.compileError(CompileErrorCode::ArenaFull);
    }
    arena.bytes[arena.writeCursor] = 0;
    arena.writeCursor += frameSize;
    // The open part's header slot lies below its frames and the terminator
    // just written, so it fits whenever they did.
    assert(arena.nextHeaderSlot + partHeaderSize <= arenaSize);
    arena.setNext(arena.currentHeader, arena.nextHeaderSlot);
    fillPartHeader(c, arena.nextHeaderSlot);
    arena.currentHeader = arena.nextHeaderSlot;
    if (c.observer != nullptr) {
        c.observer->partClosed(arena.currentHeader, c.lastTokenEnd());
    }
    // The next slot is only reserved here: the writes that follow it are
    // checked, and the slot reserved at the very end is never filled.
    arena.nextHeaderSlot = arena.writeCursor;
    arena.writeCursor += partHeaderSize;
    c.state.partFrames = arena.writeCursor;
}

}  // namespace quintora
