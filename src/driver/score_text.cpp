#include "driver/score_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "compiler/score_reader.h"
#include "driver/exit_code.h"

namespace quintora {

std::vector<std::uint8_t> convertText(std::span<const std::uint8_t> raw) {
    std::vector<std::uint8_t> text;
    text.reserve(raw.size() + 2);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::uint8_t byte = raw[i];
        if (byte == 0x1A) {
            break;
        }
        if (byte == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
            continue;  // the LF that follows is stored in its place
        }
        text.push_back(byte);
    }
    return text;
}

std::vector<std::uint8_t> makeScoreText(std::span<const std::uint8_t> raw) {
    std::vector<std::uint8_t> text = convertText(raw);
    text.push_back('\n');
    text.push_back(endMark);
    return text;
}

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

[[noreturn]] void failRead(const char* path, const char* what, int error) {
    throw Failure{ExitCode::Usage, std::string(what) + " " + path + ": " + std::strerror(error)};
}

}  // namespace

std::vector<std::uint8_t> loadScoreText(const char* path) {
    FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        failRead(path, "cannot open", errno);
    }

    struct stat info {};

    if (::fstat(file.get(), &info) != 0) {
        failRead(path, "cannot read", errno);
    }
    if (S_ISDIR(info.st_mode)) {
        failRead(path, "cannot read", EISDIR);
    }
    // A regular file is read up to the length it reports; anything else (a
    // pipe, /dev/stdin, a character device) is read to its end, within a bound.
    const bool regular = S_ISREG(info.st_mode);
    const std::size_t limit = regular ? static_cast<std::size_t>(info.st_size) : streamedTextLimit;
    std::vector<std::uint8_t> raw;
    raw.reserve(regular ? limit : 4096);
    std::uint8_t chunk[65536];
    while (raw.size() < limit || !regular) {
        std::size_t want = sizeof chunk;
        if (regular && limit - raw.size() < want) {
            want = limit - raw.size();
        }
        ssize_t got = ::read(file.get(), chunk, want);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            failRead(path, "cannot read", errno);
        }
        if (got == 0) {
            break;
        }
        if (!regular && raw.size() + static_cast<std::size_t>(got) > limit) {
            throw Failure{ExitCode::Usage,
                          std::string("cannot read ") + path + ": more than 64 MiB from a stream"};
        }
        raw.insert(raw.end(), chunk, chunk + got);
    }
    return makeScoreText(raw);
}

std::vector<std::uint8_t> scoreHeadEcho(std::span<const std::uint8_t> scoreText) {
    std::vector<std::uint8_t> echo;
    const std::size_t textEnd = scoreText.size() - 1;  // the end mark
    int lines = 0;
    for (std::size_t pos = 0; pos < textEnd; ++pos) {
        std::uint8_t byte = scoreText[pos];
        if (byte == '\n') {
            echo.push_back('\r');
            ++lines;
        }
        echo.push_back(byte);
        if (lines == 8) {
            break;
        }
    }
    echo.push_back('\r');
    echo.push_back('\n');
    return echo;
}

}  // namespace quintora
