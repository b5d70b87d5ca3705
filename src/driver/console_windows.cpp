#include "driver/console_windows.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "driver/process_end_windows.h"

namespace quintora {

namespace {

// What the control handler, which the system runs on a thread of its own,
// must reach: the one process-wide state.
struct ConsoleState {
    std::atomic<bool (*)(void*)> stopSound{nullptr};
    std::atomic<void*> stopContext{nullptr};
    std::atomic<int> statusLineWidth{0};  // 0: no status line shown
};

ConsoleState consoleState;

BOOL WINAPI onControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: {
            bool stopped = true;
            if (auto* stop = consoleState.stopSound.load(); stop != nullptr) {
                stopped = stop(consoleState.stopContext.load());
            }
            eraseConsoleStatusLine();
            if (!stopped) {
                // The sound system does not answer: ending the process the
                // normal way would wait on it, or fail inside it.
                endProcessAtOnce(static_cast<unsigned>(STATUS_CONTROL_C_EXIT));
            }
            // What the system's own handler does for Ctrl-C, done here for
            // every event so that the status is the same wherever it runs.
            ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
        }
        default:
            return FALSE;
    }
}

HANDLE standardError() {
    return GetStdHandle(STD_ERROR_HANDLE);
}

}  // namespace

WindowsConsole::WindowsConsole() {
    // CONIN$ is the console's own input, whatever standard input is.
    HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) {
        input_ = reinterpret_cast<std::intptr_t>(input);
    } else if (input != INVALID_HANDLE_VALUE) {
        CloseHandle(input);
    }
    handlerInstalled_ = SetConsoleCtrlHandler(onControl, TRUE) != 0;
}

WindowsConsole::~WindowsConsole() {
    consoleState.stopSound.store(nullptr);
    consoleState.stopContext.store(nullptr);
    if (handlerInstalled_) {
        SetConsoleCtrlHandler(onControl, FALSE);
    }
    if (input_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(input_));
    }
}

void WindowsConsole::setStopSound(bool (*stop)(void*), void* context) {
    consoleState.stopSound.store(nullptr);
    consoleState.stopContext.store(context);
    consoleState.stopSound.store(stop);
}

bool standardErrorIsConsole() {
    DWORD mode = 0;
    return GetConsoleMode(standardError(), &mode) != 0;
}

void writeStandardErrorConsole(std::string_view text) {
    DWORD written = 0;
    WriteFile(standardError(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int standardErrorColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(standardError(), &info)) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void setStatusLineShownOnConsole(bool shown, int width) {
    consoleState.statusLineWidth.store(shown ? width : 0);
}

void eraseConsoleStatusLine() {
    const int width = consoleState.statusLineWidth.exchange(0);
    if (width > 0) {
        writeStandardErrorConsole("\r" + std::string(static_cast<std::size_t>(width), ' ') + "\r");
    }
}

}  // namespace quintora
