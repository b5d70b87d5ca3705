#include <fcntl.h>
#include <io.h>

#include <climits>
#include <cstdio>

#include "lsp/standard_streams.h"

namespace quintora {

void prepareStandardStreams() {
    // Text mode would read CR LF as LF and write LF as CR LF: the header's
    // line ends and every Content-Length would be off.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

std::size_t StandardInput::read(std::span<char> buffer) {
    const auto wanted = static_cast<unsigned>(buffer.size() < INT_MAX ? buffer.size() : INT_MAX);
    const int got = _read(0, buffer.data(), wanted);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool StandardOutput::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto wanted = static_cast<unsigned>(bytes.size() < INT_MAX ? bytes.size() : INT_MAX);
        const int put = _write(1, bytes.data(), wanted);
        if (put <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace quintora
