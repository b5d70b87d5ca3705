#include <windows.h>

#include <atomic>
#include <cwchar>
#include <string>

#include "audio/export_signals.h"
#include "audio/windows_text.h"

namespace quintora {

namespace {

// Written by the thread that makes the file while `noted` is false, read by
// the control handler (a thread of the system's) only while it is true. Wide,
// as DeleteFileW takes it, and as long as a path in the long form may be.
wchar_t unfinishedPath[32768];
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
                DeleteFileW(unfinishedPath);
            }
            ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
        default:
            return FALSE;
    }
}

}  // namespace

void noteUnfinishedFile(const char* path) {
    noted.store(false, std::memory_order_release);
    const std::wstring wide = wideText(path);
    if (wide.size() < std::size(unfinishedPath)) {
        std::wmemcpy(unfinishedPath, wide.c_str(), wide.size() + 1);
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
