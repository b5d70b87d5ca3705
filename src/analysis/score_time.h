#pragma once

#include <cstdint>
#include <string>

namespace quintora {

// A word of a song `songWords` long (a sample, 11025 to a second) as a
// person reads a place in it: "m:ss.t", or "h:mm:ss.t" in a song of an hour
// or more (compiler/clock_text.h).
std::string clockTime(std::uint64_t words, std::uint64_t songWords);

// The words [start, start + words) of a song `songWords` long: its start, its
// end and its length, "0:02.0 to 0:02.7, 0.7 s". The start and the end are
// each rounded once from the exact words, and the length is the difference of
// the two as shown, so that the three always agree.
std::string spanTime(std::uint64_t start, std::uint64_t words, std::uint64_t songWords);

// A span of words in milliseconds, rounded: "682 ms".
std::string milliseconds(std::uint64_t words);

// A length in ticks by its note value: "quarter", "dotted eighth",
// "half triplet", ... or "47 ticks" when it is none; the ticks always follow
// in brackets for a note value ("quarter (48 ticks)").
std::string lengthName(std::uint64_t ticks);

}  // namespace quintora
