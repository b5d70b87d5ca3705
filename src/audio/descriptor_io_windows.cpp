#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "audio/descriptor_io.h"

namespace quintora {

// Written with WriteFile on the descriptor's handle, as libsndfile writes on
// Windows: its failure stays in GetLastError (ERROR_DISK_FULL, a closed
// pipe), which the C library's _write would fold into an errno.
std::int64_t writeDescriptor(int descriptor, const void* data, std::size_t size) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const auto part = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes + done, part, &written, nullptr)) {
            errno = GetLastError() == ERROR_DISK_FULL ? ENOSPC : EIO;
            return -1;
        }
        if (written == 0) {
            errno = ENOSPC;  // a full disk can also take nothing and say nothing
            return -1;
        }
        done += written;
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
