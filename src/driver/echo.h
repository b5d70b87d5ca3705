#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "driver/process_console.h"

namespace quintora {

// How the echo writes the score's bytes.
enum class EchoStyle {
    Bytes,     // byte for byte, as the console put-character routine writes them
    Terminal,  // control bytes and malformed UTF-8 in caret notation, as `cat -v`
               // shows them, so a score cannot drive the terminal (retitle the
               // window, hide the cursor, switch the character set)
};

// The echo of the first eight lines of `scoreText` (as makeScoreText gives
// it): every LF written as CR LF, then one more CR LF. It is handed to
// `write` in pieces of at most 64 KiB, so that it costs no copy of the text.
void echoScoreHead(std::span<const std::uint8_t> scoreText, EchoStyle style,
                   const std::function<void(std::string_view)>& write);

// The echo on the console, in the terminal style when it is a terminal.
void writeScoreHead(std::span<const std::uint8_t> scoreText, ProgramConsole& console);

}  // namespace quintora
