// loadScoreText on POSIX systems, which have no text mode: the raw bytes,
// converted where they lie by finishScoreText.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "driver/score_text.h"

namespace quintora {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}

    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};

Error readError(const char* path, const char* what, const std::string& why) {
    return Error{ErrorKind::Usage, std::string(what) + " " + path + ": " + why};
}

Error readError(const char* path, const char* what, int error) {
    return readError(path, what, std::strerror(error));
}

}  // namespace

Result<std::vector<std::uint8_t>> loadScoreText(const char* path) {
    FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return readError(path, "cannot open", errno);
    }

    struct stat info {};

    if (::fstat(file.get(), &info) != 0) {
        return readError(path, "cannot read", errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return readError(path, "cannot read", EISDIR);
    }
    // A regular file is read up to the length it reports; anything else (a
    // pipe, /dev/stdin, a character device) is read to its end, within a bound.
    //
    // The bytes are read into the one buffer that the text then lives in and
    // converted there, so a score costs its own size in memory and no more.
    const bool regular = S_ISREG(info.st_mode);
    const std::size_t limit = regular ? static_cast<std::size_t>(info.st_size) : streamedTextLimit;
    constexpr std::size_t chunk = 65536;
    std::vector<std::uint8_t> buffer(regular ? limit + 2 : chunk + 2);
    std::size_t length = 0;
    while (length < limit || !regular) {
        if (!regular && buffer.size() < length + chunk + 2) {
            buffer.resize(length + chunk + 2);
        }
        const std::size_t want = std::min(chunk, buffer.size() - 2 - length);
        const ssize_t got = ::read(file.get(), buffer.data() + length, want);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return readError(path, "cannot read", errno);
        }
        if (got == 0) {
            break;
        }
        if (!regular && length + static_cast<std::size_t>(got) > limit) {
            return readError(path, "cannot read", "more than 64 MiB from a stream");
        }
        length += static_cast<std::size_t>(got);
    }
    finishScoreText(buffer, length);
    return buffer;
}

}  // namespace quintora
