#include <windows.h>

#include "audio/device_thread.h"
#include "audio/keyboard.h"

namespace quintora {

// A manual-reset event: set until taken, and a handle that one
// WaitForMultipleObjects watches together with the console's input.
WakeUp::WakeUp() {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    handle_ = event != nullptr ? reinterpret_cast<std::intptr_t>(event) : -1;
}

WakeUp::~WakeUp() {
    if (valid()) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
}

void WakeUp::signal() {
    if (valid()) {
        SetEvent(reinterpret_cast<HANDLE>(handle_));
    }
}

void WakeUp::wait(const Keyboard& keyboard, int milliseconds) {
    if (!valid()) {
        return;
    }
    HANDLE handles[2] = {reinterpret_cast<HANDLE>(handle_), nullptr};
    DWORD count = 1;
    if (const std::intptr_t console = keyboard.nativeHandle(); console != -1) {
        handles[count++] = reinterpret_cast<HANDLE>(console);
    }
    if (WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(milliseconds)) ==
        WAIT_OBJECT_0) {
        take();
    }
}

void WakeUp::take() {
    if (valid()) {
        ResetEvent(reinterpret_cast<HANDLE>(handle_));
    }
}

}  // namespace quintora
