#pragma once

#include <cstdint>
#include <string>

namespace quintora {

// A word of the song (a sample, 11025 to a second) as a person reads a
// time: "m:ss.s", minutes without bound.
std::string clockTime(std::uint64_t words);

// A span of words in milliseconds, rounded: "682 ms".
std::string milliseconds(std::uint64_t words);

// A longer span of words in seconds, to a hundredth: "6.27 s".
std::string seconds(std::uint64_t words);

// A length in ticks by its note value: "quarter", "dotted eighth",
// "half triplet", ... or "47 ticks" when it is none; the ticks always follow
// in brackets for a note value ("quarter (48 ticks)").
std::string lengthName(std::uint64_t ticks);

}  // namespace quintora
