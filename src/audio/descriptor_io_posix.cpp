#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "audio/descriptor_io.h"

namespace quintora {

std::int64_t writeDescriptor(int descriptor, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(descriptor, bytes + done, size - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return -1;
        }
        done += static_cast<std::size_t>(written);
    }
    return static_cast<std::int64_t>(size);
}

std::int64_t readDescriptor(int descriptor, void* data, std::size_t size) {
    ssize_t got = 0;
    do {
        got = ::read(descriptor, data, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

std::int64_t seekDescriptor(int descriptor, std::int64_t offset, int whence) {
    return ::lseek(descriptor, static_cast<off_t>(offset), whence);
}

std::int64_t descriptorLength(int descriptor) {
    struct stat info {};

    return ::fstat(descriptor, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

}  // namespace quintora
