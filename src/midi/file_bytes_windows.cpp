#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "midi/file_bytes.h"

namespace quintora {

std::string writeAllBytes(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // _write takes an unsigned count; a gigabyte at a time stays within it.
        const auto count = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const int done = _write(fd, bytes.data(), count);
        if (done < 0) {
            return std::strerror(errno);
        }
        if (done == 0) {
            return "the file takes no more bytes";
        }
        bytes = bytes.subspan(static_cast<std::size_t>(done));
    }
    return {};
}

}  // namespace quintora
