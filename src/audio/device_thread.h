#pragma once

#include <cstdint>

namespace quintora {

class Keyboard;

// How a device's worker wakes the thread that waits for a block: a signal
// that stays set until the waiter takes it, and a wait that also ends when a
// key arrives on the keyboard. One platform file implements it.
class WakeUp {
public:
    WakeUp();
    ~WakeUp();

    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    // False when the system could not give one; signal and wait then do nothing.
    bool valid() const { return handle_ != -1; }

    // Sets the signal; any thread.
    void signal();
    // Blocks until the signal is set (and takes it), a key is waiting on
    // `keyboard`, or `milliseconds` have passed.
    void wait(const Keyboard& keyboard, int milliseconds);

    // For a backend's own wait: what to block on (a descriptor on POSIX
    // systems, an event handle on Windows), and clearing the signal.
    std::intptr_t nativeHandle() const { return handle_; }

    void take();

private:
    std::intptr_t handle_ = -1;
    std::intptr_t signalEnd_ = -1;  // what signal() writes to, where that is another handle
};

}  // namespace quintora
