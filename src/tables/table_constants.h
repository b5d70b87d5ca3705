#pragma once

#include <array>

#include "tables/sound_tables.h"

namespace quintora {

// The few floating-point results the sound tables take, made once by the
// portable sine and exponential and kept as constants.
//
// Every argument the tables reach is known ahead: a harmonic table takes the
// sine of double(m * point) * harmonicStep, m = 1..8 and point = 0..255, so
// k = m * point covers 0..2040 whatever the definitions say; the pitch table
// takes 72 exponentials of fixed arguments. So each result is looked up, not
// evaluated: a lookup has no error of its own, and it spares the
// double-double series about 0.2 microseconds a value, 2 ms a score.
//
// table_constants.cpp is written by quintora-table-constants (tests/tables)
// from portableSin and portableExp. The test tables.constants_source makes
// it again and requires it byte for byte, and another test compares every
// entry with the portable function at run time, so the constants cannot
// drift from the functions they stand for.

inline constexpr int harmonicSineCount = 8 * (waveTableLength - 1) + 1;
inline constexpr int temperedPitchCount = 72;

// harmonicSines[k] = portableSin(harmonicSineArgument(k)).
extern const std::array<double, harmonicSineCount> harmonicSines;

// pitchExponentials[n - 1] = portableExp(pitchExponentArgument(n)), n = 1..72.
extern const std::array<double, temperedPitchCount> pitchExponentials;

}  // namespace quintora
