#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "audio/device_thread.h"
#include "audio/keyboard.h"

namespace quintora {

// An eventfd: level-triggered until read, and a descriptor that poll(2)
// watches together with the terminal's.
WakeUp::WakeUp() : handle_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeUp::~WakeUp() {
    if (valid()) {
        ::close(static_cast<int>(handle_));
    }
}

void WakeUp::signal() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(static_cast<int>(handle_), &one, sizeof one);
}

void WakeUp::wait(const Keyboard& keyboard, int milliseconds) {
    pollfd descriptors[2] = {
        {static_cast<int>(handle_), POLLIN, 0},
        {static_cast<int>(keyboard.nativeHandle()), POLLIN, 0},  // poll(2) skips a negative one
    };
    if (::poll(descriptors, 2, milliseconds) > 0 && (descriptors[0].revents & POLLIN) != 0) {
        take();
    }
}

void WakeUp::take() {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t ignored = ::read(static_cast<int>(handle_), &count, sizeof count);
}

}  // namespace quintora
