#pragma once

#include <cstdint>

namespace quintora {

// The sound every program makes: 8-bit unsigned stereo at this rate. One
// output word is one stereo sample, the left channel in its low byte.
inline constexpr std::uint32_t sampleRate = 11025;
inline constexpr std::uint16_t channelCount = 2;
inline constexpr std::uint16_t bitsPerSample = 8;

}  // namespace quintora
