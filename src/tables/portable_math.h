#pragma once

namespace quintora {

// The sine, exponential and the two logarithms the sound tables need, built
// from IEEE double addition, subtraction, multiplication and division only,
// so that every C library and every target gives the same tables. Each result
// is the double nearest to the exact value at every argument the tables use
// (the committed table listing, checked against 400-bit evaluations, pins
// every one); elsewhere it is within a hair of half a unit in the last place.

// ln 2 and ln 27.5, each the double nearest to the exact value: evaluated
// with 400-bit arithmetic (ln 2 = 0.69314718055994530941723212145817656808,
// ln 27.5 = 3.31418600467252560924547078973314037127), rounded to 53 bits and
// written in hex, so that no decimal conversion is involved either. They are
// what glibc's log gives for 2 and 27.5 (the table tests check that).
inline constexpr double naturalLogOf2 = 0x1.62e42fefa39efp-1;
inline constexpr double naturalLogOf27Point5 = 0x1.a8373f3b76f6ap+1;

// sin x for |x| <= portableSinLimit (the tables need 0 .. 50.07).
inline constexpr double portableSinLimit = 1.0e6;
double portableSin(double x);

// e^x for |x| <= portableExpLimit (the tables need 3.5 .. 7.6).
inline constexpr double portableExpLimit = 700.0;
double portableExp(double x);

}  // namespace quintora
