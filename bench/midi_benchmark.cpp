// quintora-midi-bench: the MIDI file of bench/one_hour.qnt beside its sound.
//
//   build/quintora-midi-bench
//
// Both start from the same compilation, done once: MidiFile writes the MIDI
// file's bytes from the score map (the whole of the MIDI export but the
// file's write), Sound mixes the hour through the block logic into a device
// that takes every block at once (the WAV export but the disk).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "audio/voice_mixer.h"
#include "compiler/score_map_builder.h"
#include "driver/score_text.h"
#include "midi/midi_file.h"
#include "support/sound_support.h"
#include "tables/sound_tables.h"

namespace quintora {
namespace {

const MappedScore& oneHour() {
    static const MappedScore mapped = [] {
        std::ifstream file(QUINTORA_ONE_HOUR_SCORE, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        return compileScoreWithMap(makeScoreText(bytes));
    }();
    return mapped;
}

void MidiFile(benchmark::State& state) {
    const MappedScore& mapped = oneHour();
    std::size_t size = 0;
    for (auto _ : state) {
        Result<std::vector<std::uint8_t>> bytes =
            writeMidiFile(*mapped.map, mapped.score->waveDefinitions);
        size = bytes.ok() ? bytes.value().size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file bytes"] = static_cast<double>(size);
    state.counters["note events"] = static_cast<double>(mapped.map->noteEventCount());
}

BENCHMARK(MidiFile)->Unit(benchmark::kMillisecond);

void Sound(benchmark::State& state) {
    const MappedScore& mapped = oneHour();
    SoundTables tables;
    buildSoundTables(mapped.score->waveDefinitions, tables);
    for (auto _ : state) {
        benchmark::DoNotOptimize(testing::renderKeepingNothing(mapped.score->arena, tables));
    }
    state.counters["file bytes"] = static_cast<double>(2 * mapped.map->totalWords() + 44);
}

BENCHMARK(Sound)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintora

BENCHMARK_MAIN();
