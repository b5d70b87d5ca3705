#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/process_console.h"

namespace quintora {

namespace {

void openStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number is this one, the lower ones being open.
            // The wrong direction: a write to standard output (or a read of
            // standard input) fails as it would have on the closed one.
            if (::open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY) < 0) {
                return;
            }
        }
    }
}

// The console is the terminal behind descriptor 1; there is no other way
// to it that a redirection would not also move.
class PosixConsole final : public ProgramConsole {
public:
    PosixConsole() { openStandardDescriptors(); }

    void writeConsole(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t done = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (done <= 0) {
                return;
            }
            bytes.remove_prefix(static_cast<std::size_t>(done));
        }
    }

    bool consoleIsTerminal() override { return isatty(STDOUT_FILENO) == 1; }

    void writeOutput(std::string_view bytes) override {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    }

    void writeError(std::string_view bytes) override {
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    }

    std::string lostOutput() override {
        // A stream that failed keeps what it could not write and tries again
        // here, so the reason is that of the last try.
        errno = 0;
        if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
            return {};
        }
        return std::string("cannot write standard output: ") +
               std::strerror(errno != 0 ? errno : EIO);
    }
};

}  // namespace

ProgramConsole& processConsole() {
    static PosixConsole console;
    return console;
}

}  // namespace quintora
