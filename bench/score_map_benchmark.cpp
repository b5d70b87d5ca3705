// quintora-map-bench: what the score map costs beside the compilation it is
// built in, for scores that fill the arena (the largest a compilation can
// be): the compile alone, the compile with the map, and the map's bytes per
// note event.
#include <benchmark/benchmark.h>

#include <span>
#include <string>
#include <vector>

#include "compiler/compile_score.h"
#include "compiler/score_map_builder.h"
#include "driver/score_text.h"

namespace quintora {
namespace {

// `measure` written as many times as fit in the arena, one per line.
std::vector<std::uint8_t> fillingScore(const std::string& measure, int framesPerMeasure) {
    // 38 bytes before the first frame, 6 per frame, 6 for the terminator.
    const int measures = (static_cast<int>(arenaSize) - 38 - 6) / (6 * framesPerMeasure);
    std::string text;
    for (int m = 0; m < measures; ++m) {
        text += measure;
        text += " M";
        text += std::to_string(m % 100);
        text += '\n';
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return makeScoreText(std::span<const std::uint8_t>(bytes, text.size()));
}

// Five voices, a new note in each on every chord: the most notes per arena byte.
const std::vector<std::uint8_t>& chords() {
    static const std::vector<std::uint8_t> text = fillingScore("S 0 V2 1 V3 2& V4 3 V5 4", 1);
    return text;
}

// A melody of sixteenths over four held notes: one note event spans many chords.
const std::vector<std::uint8_t>& held() {
    static const std::vector<std::uint8_t> text =
        fillingScore("S 0 1 2 3 4 5 6 7 V2 H -7 V3 H -5 V4 H -3 V5 H -1", 8);
    return text;
}

void compileAlone(benchmark::State& state, const std::vector<std::uint8_t>& text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(compileScore(text));
    }
}

void compileWithMap(benchmark::State& state, const std::vector<std::uint8_t>& text) {
    MappedScore last;
    for (auto _ : state) {
        last = compileScoreWithMap(text);
        benchmark::DoNotOptimize(last.map.get());
    }
    const auto events = static_cast<double>(last.map->noteEventCount());
    state.counters["events"] = events;
    state.counters["arena"] = static_cast<double>(last.score->arena.writeCursor);
    state.counters["bytes/event"] = static_cast<double>(last.map->memoryBytes()) / events;
}

BENCHMARK_CAPTURE(compileAlone, Chords, chords())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(compileWithMap, Chords, chords())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(compileAlone, HeldNotes, held())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(compileWithMap, HeldNotes, held())->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quintora

BENCHMARK_MAIN();
