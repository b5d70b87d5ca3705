#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/windows_error.h"
#include "audio/windows_text.h"
#include "driver/process_console.h"

namespace quintora {

namespace {

// Standard output and error are in text mode, as a Windows program has them:
// the C library writes each LF there as CR LF. The banner and the echo go to
// the output handle itself instead, past the C library, byte for byte.
class WindowsProcessConsole final : public ProgramConsole {
public:
    void writeConsole(std::string_view bytes) override {
        // Whatever the C library still holds goes first, in order.
        std::fflush(stdout);
        HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        if (output == nullptr || output == INVALID_HANDLE_VALUE) {
            return;  // started without one (a service): nowhere to write
        }
        while (!bytes.empty()) {
            DWORD done = 0;
            const auto step = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
            if (!WriteFile(output, bytes.data(), step, &done, nullptr) || done == 0) {
                return;
            }
            bytes.remove_prefix(done);
        }
    }

    // A console window shows what escape sequences ask for, as a terminal does.
    bool consoleIsTerminal() override {
        DWORD mode = 0;
        return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    }

    void writeOutput(std::string_view bytes) override {
        errno = 0;
        SetLastError(0);
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        if (std::ferror(stdout) != 0) {
            keepReason();
        }
    }

    // A person's lines are UTF-8. A console is given them as wide text, which
    // it shows whatever its code page, with CR LF as text mode writes them; a
    // file or a pipe takes the UTF-8 bytes (in text mode), which every name
    // fits in.
    void writeError(std::string_view bytes) override {
        HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        if (error == nullptr || error == INVALID_HANDLE_VALUE || !GetConsoleMode(error, &mode)) {
            std::fwrite(bytes.data(), 1, bytes.size(), stderr);
            return;
        }
        std::fflush(stderr);
        std::wstring text;
        for (wchar_t unit : wideText(bytes)) {
            if (unit == L'\n') {
                text += L'\r';
            }
            text += unit;
        }
        std::wstring_view rest = text;
        while (!rest.empty()) {
            DWORD done = 0;
            const auto step = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
            if (!WriteConsoleW(error, rest.data(), step, &done, nullptr) || done == 0) {
                return;
            }
            rest.remove_prefix(done);
        }
    }

    std::string lostOutput() override {
        errno = 0;
        SetLastError(0);
        if (std::fflush(stdout) != 0) {
            keepReason();
        }
        if (std::ferror(stdout) == 0) {
            return {};
        }
        return "cannot write standard output: " +
               (reason_.empty() ? std::string(std::strerror(EIO)) : reason_);
    }

private:
    // The reason of the first failed write, taken the moment it fails: the
    // C library maps the system's reason to errno coarsely (a closed pipe
    // becomes "Invalid argument") or not at all (a full disk), so the
    // system's own goes first where we have plain words for it; the system's
    // reason is gone after the next call.
    void keepReason() {
        if (!reason_.empty()) {
            return;
        }
        const DWORD error = GetLastError();
        if (std::string plain = plainWindowsErrorText(error); !plain.empty()) {
            reason_ = std::move(plain);
        } else if (errno != 0) {
            reason_ = std::strerror(errno);
        } else if (error != 0) {
            reason_ = windowsErrorText(error);
        }
    }

    std::string reason_;
};

}  // namespace

// A Windows process started without standard handles gets C library streams
// that lead nowhere, never free descriptor numbers: nothing to fill in.
ProgramConsole& processConsole() {
    static WindowsProcessConsole console;
    return console;
}

}  // namespace quintora
