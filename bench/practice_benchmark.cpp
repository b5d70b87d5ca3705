// What the practice options cost, on bench/one_hour.qnt (an hour of five
// voices sounding all the time):
//
//   build/quintora-practice-bench   (QUINTORA_SCORE=FILE for another score)
//
// - FirstBlockFromLastMeasure: the plan for "--from LAST" and its render, up
//   to and with the first block handed to the device (the last measure is
//   shorter than a block, so its one block is the first). The oscillators'
//   state at the measure is computed from the frames before it, not mixed.
// - FirstBlockFromTheStart: the same for the first measure, for comparison.
// - WholeSong and OneStem: the whole hour mixed, as it is and with four
//   voices silenced, as "--stems" renders each file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/voice_mixer.h"
#include "compiler/score_map_builder.h"
#include "driver/practice.h"
#include "driver/score_text.h"
#include "support/sound_support.h"
#include "tables/sound_tables.h"

namespace quintora {
namespace {

struct Hour {
    MappedScore score;
    SoundTables tables;
    std::uint32_t measures = 0;
};

const Hour& hour() {
    static const Hour* loaded = [] {
        auto* made = new Hour;
        const char* path = std::getenv("QUINTORA_SCORE");
        Result<std::vector<std::uint8_t>> text =
            loadScoreText(path != nullptr ? path : QUINTORA_ONE_HOUR_SCORE);
        if (!text) {
            std::abort();
        }
        made->score = compileScoreWithMap(text.value());
        buildSoundTables(made->score.score->waveDefinitions, made->tables);
        made->measures = static_cast<std::uint32_t>(heardMeasures(*made->score.map).size());
        return made;
    }();
    return *loaded;
}

std::uint64_t render(const Hour& h, const RenderPlan& plan) {
    return testing::renderKeepingNothing(h.score.score->arena, h.tables, plan);
}

void firstBlock(benchmark::State& state, std::uint32_t measure) {
    const Hour& h = hour();
    PracticeOptions options;
    options.from = std::to_string(measure);
    options.to = options.from;
    std::uint64_t words = 0;
    for (auto _ : state) {
        Result<PracticePlan> plan = planPractice(*h.score.map, options);
        words = render(h, plan.value().render);
    }
    state.counters["words"] = static_cast<double>(words);
    state.counters["measures"] = h.measures;
}

void FirstBlockFromLastMeasure(benchmark::State& state) {
    firstBlock(state, hour().measures);
}

void FirstBlockFromTheStart(benchmark::State& state) {
    firstBlock(state, 1);
}

void wholeHour(benchmark::State& state, std::uint8_t silenced) {
    const Hour& h = hour();
    PracticeOptions options;
    options.silencedVoices = silenced;
    const RenderPlan plan = planPractice(*h.score.map, options).value().render;
    std::uint64_t words = 0;
    for (auto _ : state) {
        words = render(h, plan);
    }
    state.counters["words/s"] =
        benchmark::Counter(static_cast<double>(words) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void WholeSong(benchmark::State& state) {
    wholeHour(state, 0);
}

void OneStem(benchmark::State& state) {
    wholeHour(state, 0x1E);  // voice 1 alone
}

BENCHMARK(FirstBlockFromLastMeasure)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstBlockFromTheStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeSong)->Unit(benchmark::kMillisecond);
BENCHMARK(OneStem)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintora

BENCHMARK_MAIN();
