#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "lsp/standard_streams.h"

namespace quintora {

void prepareStandardStreams() {
    // A client that goes away closes the pipe: the write fails with EPIPE
    // instead of the signal ending the server.
    std::signal(SIGPIPE, SIG_IGN);
}

std::size_t StandardInput::read(std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return 0;  // an input that cannot be read is an end
        }
    }
}

bool StandardOutput::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace quintora
