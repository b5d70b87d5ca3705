#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/result.h"

namespace quintora {

// Files whose length cannot be queried (pipes, devices) are read to their end,
// up to this much; more counts as a failed read.
inline constexpr std::size_t streamedTextLimit = 64u << 20;

// The text-mode conversion: a Ctrl-Z (0x1A) ends the text; CR LF becomes LF;
// every other byte, a lone CR included, stays. Linux has no text mode, so the
// loader does this itself.
std::vector<std::uint8_t> convertText(std::span<const std::uint8_t> raw);

// The same conversion where the bytes lie (the text only shrinks); returns
// the length of the converted text at the front of `bytes`.
std::size_t convertTextInPlace(std::span<std::uint8_t> bytes);

// Converts the first `length` bytes of `buffer` where they lie and puts the
// LF and the end mark behind them; `buffer` has room for both (length + 2).
void finishScoreText(std::vector<std::uint8_t>& buffer, std::size_t length);

// The score text as the reader wants it: the converted text, one LF, the end
// mark 0xFF.
std::vector<std::uint8_t> makeScoreText(std::span<const std::uint8_t> raw);

// Loads and converts the file at `path`, in one buffer of the file's length
// plus two. An error of kind usage, saying why for a person, when it cannot
// be opened or read; throws std::bad_alloc when memory runs out.
Result<std::vector<std::uint8_t>> loadScoreText(const char* path);

// The console echo of the first eight lines, byte for byte: every LF written
// as CR LF, then one more CR LF. `scoreText` is as makeScoreText gives it.
// (The programs stream it with writeScoreHead instead, in echo.h.)
std::vector<std::uint8_t> scoreHeadEcho(std::span<const std::uint8_t> scoreText);

}  // namespace quintora
