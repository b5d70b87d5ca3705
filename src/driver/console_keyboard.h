#pragma once

#include <cstddef>

#include "audio/keyboard.h"
#include "driver/terminal.h"

namespace quintora {

// The keyboard of the controlling terminal, never standard input: a
// redirected stdin is not read. With no terminal, while the process is in a
// background process group, or after the terminal hung up, no key is waiting.
class ConsoleKeyboard final : public Keyboard {
public:
    explicit ConsoleKeyboard(Terminal& terminal) : terminal_(terminal) {}

    // Any input counts: the terminal delivers bytes only for keys that
    // produce input, never for a modifier or lock key alone.
    bool keyWaiting() override;
    // Takes one key press, a whole escape sequence included.
    void readKey() override;
    // The terminal's descriptor while keys can be read from it, else -1.
    std::intptr_t nativeHandle() const override;

    // Whether there is a terminal to take keys from at all.
    bool hasTerminal() const { return terminal_.descriptor() >= 0; }

private:
    int keyDescriptor() const;

    Terminal& terminal_;
    bool hungUp_ = false;
};

// Takes one key press from the non-blocking `descriptor` and returns how many
// bytes it had: one character (a whole UTF-8 sequence), or a whole sequence
// such as a terminal sends for cursor, editing and function keys (ESC [ ... final,
// ESC O x, the console's ESC [ [ x) or for Alt with a key (ESC x). A byte of
// the press that has not arrived yet is waited for up to `followMilliseconds`,
// since a sequence may come in pieces over a slow line; of well-formed input
// none of the next press is taken. Returns 0 when nothing was waiting.
std::size_t takeKeyPress(int descriptor, int followMilliseconds = 50);

}  // namespace quintora
