#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "analysis/score_reading.h"

namespace quintora {

// How many of a score's warnings the player and the export show before they
// play or write; quintora-check lists them all.
inline constexpr std::size_t shownWarnings = 3;

// "PATH:LINE:COL" of the byte at `at` in the score text (as loadScoreText
// gives it): line and column from 1, the column counted in bytes, as the
// player's diagnostic counts it.
std::string placeText(const char* path, std::span<const std::uint8_t> scoreText, std::size_t at);

// "PLACE: warning: W<code> MESSAGE", no line end.
std::string warningText(std::string_view place, int code, std::string_view message);

// What the player and the export say of the warnings `reading` kept (made
// with shownWarnings at most) before they play or write: one line each,
// "PROGRAM: PATH:LINE:COL: warning: W<code> MESSAGE; HINT", then, when
// there were more, "PROGRAM: and N more: quintora-check PATH". Empty for a
// score without warnings.
std::string warningSummary(std::string_view program, const char* path,
                           std::span<const std::uint8_t> scoreText, const ScoreReading& reading);

}  // namespace quintora
