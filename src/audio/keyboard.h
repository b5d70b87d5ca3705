#pragma once

#include <cstdint>

namespace quintora {

// The console keyboard as the block logic sees it.
class Keyboard {
public:
    virtual ~Keyboard() = default;

    // Whether a key press is waiting; waits for nothing and consumes nothing.
    virtual bool keyWaiting() = 0;
    // Takes one waiting key press (a whole escape sequence), without echo.
    virtual void readKey() = 0;

    // What a device's wait can block on until a key arrives: a descriptor
    // for poll(2) on POSIX systems, a console input handle on Windows; -1 when
    // there is none (no terminal: no key is ever waiting).
    virtual std::intptr_t nativeHandle() const { return -1; }
};

// A keyboard with no keys: export, services, CI.
class NoKeyboard final : public Keyboard {
public:
    bool keyWaiting() override { return false; }

    void readKey() override {}
};

}  // namespace quintora
