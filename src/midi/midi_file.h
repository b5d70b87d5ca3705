#pragma once

#include <cstdint>
#include <vector>

#include "audio/result.h"
#include "compiler/score_map.h"
#include "score/wave_definition.h"

namespace quintora {

// Ticks per quarter note: the score's own tick (a 192nd of a whole note),
// in which every length it can write, triplets and dots included, is whole.
inline constexpr std::uint16_t midiTicksPerQuarter = 48;

// The longest song a MIDI file takes, in ticks: a delta time is at most
// 28 bits, and a song no longer than that needs no longer delta in any track.
inline constexpr std::uint64_t midiTickLimit = 0x0FFFFFFF;

// How far the file's time of any tick of a note may lie from the player's,
// in 1/21168 µs (48 ticks x 441: the unit in which both are whole): half a
// microsecond.
inline constexpr std::int64_t midiTimeUnitsPerMicrosecond = 21168;
inline constexpr std::int64_t midiTimeErrorBound = midiTimeUnitsPerMicrosecond / 2;

// The score as a Standard MIDI File of format 1, all in memory: a tempo
// track (tempos and time signatures), then one track named "Voice N" per
// voice that has a note, in voice order. A note is one sound, held as long
// as the player holds it: a note event that continues the one before it is
// that note made longer. Notes, parts, measures and times come from the map
// alone; `waves` (the score's waveform definitions, from the same
// compilation) tell noise from harmonics and give the levels. A song longer
// than midiTickLimit is refused with one line for a person. A plain
// function of its input: the same map gives the same bytes.
Result<std::vector<std::uint8_t>> writeMidiFile(const ScoreMap& map, const WaveDefinitions& waves);

}  // namespace quintora
