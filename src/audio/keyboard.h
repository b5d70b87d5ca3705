#pragma once

namespace quintora {

// The console keyboard as the block logic sees it.
class Keyboard {
public:
    virtual ~Keyboard() = default;

    // Whether a key press is waiting; waits for nothing and consumes nothing.
    virtual bool keyWaiting() = 0;
    // Takes one waiting key press (a whole escape sequence), without echo.
    virtual void readKey() = 0;

    // A descriptor that becomes readable when a key arrives, for poll(2);
    // -1 when there is none (no terminal: no key is ever waiting).
    virtual int pollDescriptor() const { return -1; }
};

// A keyboard with no keys: export, services, CI.
class NoKeyboard final : public Keyboard {
public:
    bool keyWaiting() override { return false; }

    void readKey() override {}
};

}  // namespace quintora
