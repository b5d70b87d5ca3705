#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quintora {

// Writes all of `bytes` to the descriptor `fd`, going on after a partial
// write or an interruption: an empty string, or the system's reason why not.
// One platform file implements it.
std::string writeAllBytes(int fd, std::span<const std::uint8_t> bytes);

}  // namespace quintora
