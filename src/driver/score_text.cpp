#include "driver/score_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "compiler/score_reader.h"
#include "driver/echo.h"
#include "driver/exit_code.h"

namespace quintora {

std::size_t convertTextInPlace(std::span<std::uint8_t> bytes) {
    std::size_t stored = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == 0x1A) {
            break;
        }
        if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            continue;  // the LF that follows is stored in its place
        }
        bytes[stored++] = byte;  // never ahead of i: the text only shrinks
    }
    return stored;
}

std::vector<std::uint8_t> convertText(std::span<const std::uint8_t> raw) {
    std::vector<std::uint8_t> text(raw.begin(), raw.end());
    text.resize(convertTextInPlace(text));
    return text;
}

namespace {

// Converts the first `length` bytes of `buffer` where they lie and puts the
// LF and the end mark behind them; `buffer` has room for both.
void finishScoreText(std::vector<std::uint8_t>& buffer, std::size_t length) {
    const std::size_t stored = convertTextInPlace(std::span(buffer).first(length));
    buffer[stored] = '\n';
    buffer[stored + 1] = endMark;
    buffer.resize(stored + 2);
}

}  // namespace

std::vector<std::uint8_t> makeScoreText(std::span<const std::uint8_t> raw) {
    std::vector<std::uint8_t> text(raw.size() + 2);
    std::copy(raw.begin(), raw.end(), text.begin());
    finishScoreText(text, raw.size());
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
            failRead(path, "cannot read", errno);
        }
        if (got == 0) {
            break;
        }
        if (!regular && length + static_cast<std::size_t>(got) > limit) {
            throw Failure{ExitCode::Usage,
                          std::string("cannot read ") + path + ": more than 64 MiB from a stream"};
        }
        length += static_cast<std::size_t>(got);
    }
    finishScoreText(buffer, length);
    return buffer;
}

std::vector<std::uint8_t> scoreHeadEcho(std::span<const std::uint8_t> scoreText) {
    std::vector<std::uint8_t> echo;
    echoScoreHead(scoreText, EchoStyle::Bytes, [&echo](std::string_view piece) {
        echo.insert(echo.end(), piece.begin(), piece.end());
    });
    return echo;
}

}  // namespace quintora
