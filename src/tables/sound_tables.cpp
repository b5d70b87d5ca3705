#include "tables/sound_tables.h"

#include <memory>

#include "tables/pitch_tempo_tables.h"
#include "tables/wave_tables.h"

namespace quintora {

void buildWaveTables(const WaveDefinitions& definitions,
                     std::array<std::int8_t, waveCount * waveTableLength>& waveTables) {
    // The scratch block is taken even when no definition is harmonic, so that
    // running out of memory here fails the same way for every score.
    auto raw = std::make_unique<double[]>(waveTableLength);
    for (std::size_t w = 0; w < definitions.size(); ++w) {
        std::span<std::int8_t> table(waveTables.data() + w * waveTableLength, waveTableLength);
        if (definitions[w][0] == 1) {
            buildHarmonicTable(definitions[w], std::span<double>(raw.get(), waveTableLength),
                               table);
        } else {
            buildNoiseTable(definitions[w], table);
        }
    }
}

void buildSoundTables(const WaveDefinitions& definitions, SoundTables& tables) {
    buildWaveTables(definitions, tables.waveTables);
    buildPitchTable(tables.pitchTable);
    buildTempoTable(tables.tempoTable);
}

}  // namespace quintora
