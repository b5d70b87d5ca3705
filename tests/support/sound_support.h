#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "audio/voice_mixer.h"
#include "compiler/compile_score.h"
#include "compiler/score_map.h"
#include "score/compiled_score.h"
#include "score/score_arena.h"
#include "support/test_wave_device.h"
#include "tables/sound_tables.h"

namespace quintora::testing {

// A frame as a test writes it: duration in ticks, pitch index per output slot.
struct FrameSpec {
    std::uint8_t duration = 0;
    std::array<std::uint8_t, 5> pitch{};
};

// Lays out a compiled score by hand, as the compiler does: the list head at 0
// with its empty frame list at 16, then per part a header slot, its frames and
// a terminator. For scores the language cannot write (a tempo unit of 0) and
// for exact lengths.
class ArenaBuilder {
public:
    ArenaBuilder();

    // Appends a part with its own frames; returns the offset of its frames.
    std::uint32_t addPart(std::array<std::uint8_t, 5> waves, std::uint8_t tempoUnit,
                          std::uint8_t tempo, const std::vector<FrameSpec>& frames);
    // Appends a part that replays the frame list at `frames`.
    void addReference(std::array<std::uint8_t, 5> waves, std::uint8_t tempoUnit, std::uint8_t tempo,
                      std::uint32_t frames);

    const ScoreArena& arena() const { return *arena_; }

private:
    void link(std::uint32_t header, const PartHeader& contents);

    std::unique_ptr<ScoreArena> arena_;
    std::uint32_t last_ = 0;  // the header linked last
    std::uint32_t cursor_ = 22;
};

// A score text compiled as the player compiles it, with its map (a compile
// error fails the test and leaves an empty score and map).
struct CompiledText {
    explicit CompiledText(std::string_view score);

    std::unique_ptr<CompiledScore> score;
    std::unique_ptr<ScoreMap> map;

    const ScoreArena& arena() const { return score->arena; }

    const WaveDefinitions& waveDefinitions() const { return score->waveDefinitions; }
};

// The tables the default waveform definitions give.
const SoundTables& defaultTables();

// The output words of a score by a plain model of the mixer, one sample at a
// time, independent of the block logic.
std::vector<std::uint16_t> modelWords(const ScoreArena& arena, const SoundTables& tables);

// What a render through the test device produced.
struct Rendered {
    RenderOutcome outcome;
    std::vector<std::uint16_t> words;
    std::vector<DeviceCall> calls;  // without the waits
};

// The number of output words of a score by a plain model: every frame of
// every part, tempo table entry times ticks times tempo unit.
std::uint64_t modelLength(const ScoreArena& arena, const SoundTables& tables);

Rendered renderThroughTestDevice(const ScoreArena& arena, const SoundTables& tables,
                                 TestDeviceOptions options = {});

// Renders what `plan` asks into a test device that takes every block at once
// and keeps nothing, as the benchmarks time it: the words the device took.
std::uint64_t renderKeepingNothing(const ScoreArena& arena, const SoundTables& tables,
                                   const RenderPlan& plan = RenderPlan{});

}  // namespace quintora::testing
