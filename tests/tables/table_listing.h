#pragma once

#include <ostream>

namespace quintora {

// Writes, as text, every value the sound tables take from floating point and
// every table they build: each sine argument the wavetables reach with its
// sine, the two logarithms, each exponential argument of the pitch table with
// its exponential, the pitch and tempo tables, and the wavetables of the five
// default waveforms. Doubles are written as their 64 bits in hex, so the text
// depends on nothing but the values: two builds whose listings are equal byte
// for byte make the same tables.
//
//   sin K ARGUMENT RESULT     K = 0..2040, ARGUMENT = double(K) * harmonicStep
//   log 2 RESULT
//   log 27.5 RESULT
//   exp N ARGUMENT RESULT     N = 1..72, the pitch table's exponents
//   pitch N ENTRY             N = 0..88
//   tempo T ENTRY             T = 0..127
//   wave W POINT S0 .. S15    sixteen samples from POINT on, W = 0..4
void writeTableListing(std::ostream& out);

}  // namespace quintora
