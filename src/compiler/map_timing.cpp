#include "compiler/map_timing.h"

#include "tables/pitch_tempo_tables.h"

namespace quintora {

const SoundTables& mapTimingTables() {
    // Built on first use, once per process; never changed after.
    static const SoundTables tables = [] {
        SoundTables built;
        buildPitchTable(built.pitchTable);
        buildTempoTable(built.tempoTable);
        return built;
    }();
    return tables;
}

}  // namespace quintora
