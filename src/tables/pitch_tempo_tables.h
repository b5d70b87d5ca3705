#pragma once

#include <cstdint>
#include <span>

namespace quintora {

// Phase increment per output sample for each pitch index: 0 is a rest (the
// phase stands still), 1..72 are tempered semitones from C1 (A4 = 46 at
// 440 Hz), 73..88 a fixed series of ratio 1.5 from 48 to 20979. One cycle of
// a table is 65536 phase units at 11025 samples per second.
void buildPitchTable(std::span<std::uint16_t> table);

// Output samples per tick and per tempo unit for each tempo 0..127:
// max(1, (215 * tempo) >> 8).
void buildTempoTable(std::span<std::uint8_t> table);

}  // namespace quintora
