#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "midi/file_bytes.h"

namespace quintora {

std::string writeAllBytes(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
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
