#include "tables/sound_tables.h"

namespace quintora {

void buildSoundTables(const WaveDefinitions&, SoundTables&) {}

}  // namespace quintora
