#pragma once

#include "score/score_arena.h"
#include "score/wave_definition.h"

namespace quintora {

// What a compilation leaves for the stages after it: the part list and the
// waveform definitions in force at the end of the text. Nothing in it refers
// to the score text, which may be gone. About 64 KiB: keep it on the heap.
struct CompiledScore {
    ScoreArena arena;
    WaveDefinitions waveDefinitions = defaultWaveDefinitions;
};

}  // namespace quintora
