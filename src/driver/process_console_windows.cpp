#include <windows.h>

#include <algorithm>
#include <cstdio>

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

    void writeOutput(std::string_view bytes) override {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    }

    void writeError(std::string_view bytes) override {
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    }
};

}  // namespace

// A Windows process started without standard handles gets C library streams
// that lead nowhere, never free descriptor numbers: nothing to fill in.
ProgramConsole& processConsole() {
    static WindowsProcessConsole console;
    return console;
}

}  // namespace quintora
