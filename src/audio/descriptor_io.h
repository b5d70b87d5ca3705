#pragma once

#include <cstddef>
#include <cstdint>

namespace quintora {

// The few calls on an open file descriptor that writing a sound file through
// libsndfile's virtual I/O takes; one platform file implements them. Each
// returns -1 on a failure, with errno saying why.

// Writes all `size` bytes (a partial write is continued); `size` or -1.
std::int64_t writeDescriptor(int descriptor, const void* data, std::size_t size);

// Reads up to `size` bytes: how many, 0 at the end, or -1.
std::int64_t readDescriptor(int descriptor, void* data, std::size_t size);

// Moves to `offset` from SEEK_SET, SEEK_CUR or SEEK_END: the new position, or -1.
std::int64_t seekDescriptor(int descriptor, std::int64_t offset, int whence);

// The file's length in bytes, or -1.
std::int64_t descriptorLength(int descriptor);

}  // namespace quintora
