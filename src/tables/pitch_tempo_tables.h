#pragma once

#include <cstdint>
#include <span>

namespace quintora {

// Phase increment per output sample for each pitch index: 0 is a rest (the
// phase stands still), 1..72 are tempered semitones from C1 (A4 = 46 at
// 440 Hz), 73..88 a fixed series of ratio 1.5 from 48 to 20979. One cycle of
// a table is 65536 phase units at 11025 samples per second.
void buildPitchTable(std::span<std::uint16_t> table);

// The exponent of tempered pitch n = 1..72: the pitch is e to it, in Hz
// (27.5 * 2^((n+2)/12) computed as (n+2) * ln 2 / 12 + ln 27.5, in this
// order of roundings).
double pitchExponentArgument(int n);

// Output samples per tick and per tempo unit for each tempo 0..127:
// max(1, (215 * tempo) >> 8).
void buildTempoTable(std::span<std::uint8_t> table);

}  // namespace quintora
