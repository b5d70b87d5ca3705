#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "audio/result.h"
#include "score/score_arena.h"
#include "tables/sound_tables.h"

namespace quintora {

class WaveOutput;

enum class RenderOutcome { Finished, KeyAbort };

// Frames whose output slots in `slots` (bit s: slot s) rest: their phase
// stands still there, as a rest's does. Frames by arena offset, [first, end).
struct SlotSilence {
    std::uint32_t firstFrame = 0;
    std::uint32_t endFrame = 0;
    std::uint8_t slots = 0;
};

// What of the song to play: the words [from, to) of the whole song's, with
// some slots resting in some frames. The default plays the whole song as it
// is.
struct RenderPlan {
    std::uint64_t from = 0;
    std::uint64_t to = std::numeric_limits<std::uint64_t>::max();  // past the end: to the end
    // Plays [from, to) again and again until a key stops it, each pass from
    // the oscillators' state at `from`.
    bool loop = false;
    std::vector<SlotSilence> silence;  // by firstFrame, none overlapping
};

// Plays the whole part list through `output`: the opening call, every full
// block, the last partial block (0 words included) and the closing call.
// Returns KeyAbort as soon as submitBlock reports a key press, and the
// block output's error as soon as it gives one.
Result<RenderOutcome> renderScore(const ScoreArena& arena, const SoundTables& tables,
                                  WaveOutput& output);

// The same for what `plan` asks: the words are exactly those of the whole
// song's render from `from` on (with the silenced slots resting from the
// start), since the oscillators' state at `from` is computed from the frames
// before it, without mixing them.
Result<RenderOutcome> renderScore(const ScoreArena& arena, const SoundTables& tables,
                                  WaveOutput& output, const RenderPlan& plan);

}  // namespace quintora
