#include "audio/voice_mixer.h"

namespace quintora {

RenderOutcome renderScore(const ScoreArena&, const SoundTables&, WaveOutput&) {
    return RenderOutcome::Finished;
}

std::uint64_t scoreLengthInWords(const ScoreArena&, const SoundTables&) { return 0; }

}  // namespace quintora
