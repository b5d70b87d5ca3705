#pragma once

#include <cstdint>

#include "audio/result.h"
#include "score/score_arena.h"
#include "tables/sound_tables.h"

namespace quintora {

class WaveOutput;

enum class RenderOutcome { Finished, KeyAbort };

// Plays the whole part list through `output`: the opening call, every full
// block, the last partial block (0 words included) and the closing call.
// Returns KeyAbort as soon as submitBlock reports a key press, and the
// block output's error as soon as it gives one.
Result<RenderOutcome> renderScore(const ScoreArena& arena, const SoundTables& tables,
                                  WaveOutput& output);

}  // namespace quintora
