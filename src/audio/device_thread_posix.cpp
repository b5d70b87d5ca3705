#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "audio/device_thread.h"
#include "audio/keyboard.h"

namespace quintora {

namespace {

bool setFlags(int descriptor) {
    const int status = fcntl(descriptor, F_GETFL);
    return status != -1 && fcntl(descriptor, F_SETFL, status | O_NONBLOCK) != -1 &&
           fcntl(descriptor, F_SETFD, FD_CLOEXEC) != -1;
}

}  // namespace

// A pipe that is never emptied but by take(): readable, for poll(2) together
// with the terminal, from the first signal until taken. Both ends are
// non-blocking, so a signal into a full pipe (already set) does not wait.
WakeUp::WakeUp() {
    int ends[2] = {-1, -1};
    if (::pipe(ends) != 0) {
        return;
    }
    if (!setFlags(ends[0]) || !setFlags(ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    handle_ = ends[0];
    signalEnd_ = ends[1];
}

WakeUp::~WakeUp() {
    if (valid()) {
        ::close(static_cast<int>(handle_));
        ::close(static_cast<int>(signalEnd_));
    }
}

void WakeUp::signal() {
    const char one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(static_cast<int>(signalEnd_), &one, sizeof one);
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
    char bytes[64];
    while (::read(static_cast<int>(handle_), bytes, sizeof bytes) > 0) {
    }
}

}  // namespace quintora
