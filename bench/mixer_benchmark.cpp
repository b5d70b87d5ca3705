// The voice mixer's throughput in output words per second.
//
//   build/quintora-bench                       all benchmarks
//   build/quintora-bench --benchmark_filter=AllSlots
//   build/quintora-bench --benchmark_filter=BuildSoundTables
//
// Each run renders a whole compiled score through the block logic into a
// device that takes every block at once and keeps nothing, so what is timed is
// the mixer and the block hand-over, not a disk or a sound card.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/voice_mixer.h"
#include "score/score_arena.h"
#include "support/sound_support.h"
#include "tables/sound_tables.h"

namespace quintora {
namespace {

using testing::ArenaBuilder;
using testing::FrameSpec;

void renderBenchmark(benchmark::State& state, const ScoreArena& arena) {
    SoundTables tables;
    buildSoundTables(defaultWaveDefinitions, tables);
    const std::uint64_t words = testing::modelLength(arena, tables);
    for (auto _ : state) {
        benchmark::DoNotOptimize(testing::renderKeepingNothing(arena, tables));
    }
    state.counters["words/s"] =
        benchmark::Counter(static_cast<double>(words) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["words"] = static_cast<double>(words);
}

// Five voices on five waveforms, every slot sounding in every frame: a chord
// progression of 64 frames, about 20 million words (30 minutes of sound).
void AllSlotsSounding(benchmark::State& state) {
    std::vector<FrameSpec> frames;
    for (int i = 0; i < 64; ++i) {
        const auto base = static_cast<std::uint8_t>(13 + i % 24);
        frames.push_back(
            {254,
             {base, static_cast<std::uint8_t>(base + 4), static_cast<std::uint8_t>(base + 7),
              static_cast<std::uint8_t>(base + 12), static_cast<std::uint8_t>(73 + i % 16)}});
    }
    ArenaBuilder score;
    score.addPart({0, 1, 2, 3, 4}, 16, 96, frames);
    renderBenchmark(state, score.arena());
}

BENCHMARK(AllSlotsSounding)->Unit(benchmark::kMillisecond);

// Short frames: the per-frame set-up (increments, sample count) is paid
// every 160 words.
void ShortFrames(benchmark::State& state) {
    std::vector<FrameSpec> frames;
    for (int i = 0; i < 8000; ++i) {
        const auto p = static_cast<std::uint8_t>(1 + i % 72);
        frames.push_back({1, {p, p, p, p, p}});
    }
    ArenaBuilder score;
    score.addPart({0, 1, 2, 3, 4}, 2, 96, frames);
    renderBenchmark(state, score.arena());
}

BENCHMARK(ShortFrames)->Unit(benchmark::kMillisecond);

// What every score pays before its first word: the five wavetables, the pitch
// and the tempo table. Once with the default definitions, once with five
// harmonic definitions of a score's own (every harmonic at work, so no term
// of the sum is skipped).
void buildTablesBenchmark(benchmark::State& state, const WaveDefinitions& definitions) {
    for (auto _ : state) {
        SoundTables tables;
        buildSoundTables(definitions, tables);
        benchmark::DoNotOptimize(tables);
        benchmark::ClobberMemory();
    }
}

void BuildSoundTables_Defaults(benchmark::State& state) {
    buildTablesBenchmark(state, defaultWaveDefinitions);
}

void BuildSoundTables_ScoreWaveforms(benchmark::State& state) {
    constexpr WaveDefinitions ownDefinitions{{
        {1, 15, 7, 11, 3, 9, 5, 13, 1, 15},
        {1, 8, 15, 4, 12, 2, 10, 6, 14, 12},
        {1, 15, 15, 15, 15, 15, 15, 15, 15, 15},
        {1, 1, 2, 3, 4, 5, 6, 7, 8, 9},
        {1, 9, 1, 9, 1, 9, 1, 9, 1, 7},
    }};
    buildTablesBenchmark(state, ownDefinitions);
}

BENCHMARK(BuildSoundTables_Defaults)->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildSoundTables_ScoreWaveforms)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quintora

BENCHMARK_MAIN();
