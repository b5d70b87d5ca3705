#include <windows.h>

#include <atomic>
#include <cstring>

#include "audio/export_signals.h"

namespace quintora {

namespace {

// Written by the thread that makes the file while `noted` is false, read by
// the control handler (a thread of the system's) only while it is true.
char unfinishedPath[MAX_PATH * 4];
std::atomic<bool> noted{false};

// Ctrl-C, Ctrl-Break, a closing console, logging off, shutting down: the
// unfinished file is removed (it was opened shared for deleting, so that
// works while it is open: it goes when the process closes it), then the
// process ends as Windows ends it after Ctrl-C.
BOOL WINAPI removeAndEnd(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (noted.load(std::memory_order_acquire)) {
                DeleteFileA(unfinishedPath);
            }
            ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
        default:
            return FALSE;
    }
}

}  // namespace

void noteUnfinishedFile(const char* path) {
    noted.store(false, std::memory_order_release);
    const std::size_t length = std::strlen(path);
    if (length < sizeof unfinishedPath) {
        std::memcpy(unfinishedPath, path, length + 1);
        noted.store(true, std::memory_order_release);
    }
}

void forgetUnfinishedFile() {
    noted.store(false, std::memory_order_release);
}

// Windows has no SIGPIPE: a console write to a closed pipe simply fails.
void setUpExportSignals() {
    SetConsoleCtrlHandler(removeAndEnd, TRUE);
}

}  // namespace quintora
