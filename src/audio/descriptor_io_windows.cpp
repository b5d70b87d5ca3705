#include <io.h>

#include <algorithm>
#include <cerrno>

#include "audio/descriptor_io.h"

namespace quintora {

std::int64_t writeDescriptor(int descriptor, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // The C library's count is an unsigned int.
        const auto part = static_cast<unsigned>(std::min<std::size_t>(size - done, 1u << 30));
        const int written = _write(descriptor, bytes + done, part);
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
    return _read(descriptor, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

std::int64_t seekDescriptor(int descriptor, std::int64_t offset, int whence) {
    return _lseeki64(descriptor, offset, whence);
}

std::int64_t descriptorLength(int descriptor) {
    return _filelengthi64(descriptor);
}

}  // namespace quintora
