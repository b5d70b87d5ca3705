#pragma once

#include "tables/sound_tables.h"

namespace quintora {

// The pitch and tempo tables, which depend on nothing in a score, built once
// for the score map (its wave tables stay empty): the map counts words with
// the mixer's own frameWords and hertz with its own increments.
const SoundTables& mapTimingTables();

}  // namespace quintora
