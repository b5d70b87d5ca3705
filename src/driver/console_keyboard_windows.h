#pragma once

#include "audio/keyboard.h"
#include "driver/console_windows.h"

namespace quintora {

// The keyboard of the Windows console, read as input records
// (PeekConsoleInput, ReadConsoleInput): a key press is taken without echo,
// and what counts as one is countsAsKeyPress's rule. With no console, no key
// is ever waiting.
class WindowsConsoleKeyboard final : public Keyboard {
public:
    explicit WindowsConsoleKeyboard(const WindowsConsole& console) : console_(console) {}

    bool keyWaiting() override;
    void readKey() override;

    // The console's input handle: signalled while input records are waiting.
    std::intptr_t nativeHandle() const override { return console_.input(); }

    bool hasConsole() const { return console_.input() != -1; }

private:
    const WindowsConsole& console_;
};

}  // namespace quintora
