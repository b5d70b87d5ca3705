// loadScoreText on Windows: the C library reads the file in text mode and does
// the conversion itself (a Ctrl-Z ends the text, CR LF becomes LF). The name
// goes to the wide calls, so that any name Windows allows is found.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "audio/windows_text.h"
#include "compiler/score_reader.h"
#include "driver/score_text.h"

namespace quintora {

namespace {

class CrtFile {
public:
    explicit CrtFile(int fd) : fd_(fd) {}

    ~CrtFile() {
        if (fd_ >= 0) {
            _close(fd_);
        }
    }

    CrtFile(const CrtFile&) = delete;
    CrtFile& operator=(const CrtFile&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};

Error readError(const char* path, const char* what, const char* why) {
    return Error{ErrorKind::Usage, std::string(what) + " " + path + ": " + why};
}

// At most this much per read call: its count is an unsigned int.
constexpr std::size_t readStep = 1u << 30;

}  // namespace

Result<std::vector<std::uint8_t>> loadScoreText(const char* path) {
    // A folder opens as no file here; say what it is, as on other systems.
    const std::wstring name = wideText(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return readError(path, "cannot read", "Is a directory");
    }
    CrtFile file(_wopen(name.c_str(), _O_RDONLY | _O_TEXT | _O_NOINHERIT));
    if (file.get() < 0) {
        return readError(path, "cannot open", std::strerror(errno));
    }
    // A file is read up to the length it reports; what has none (a pipe, a
    // device) is read to its end, within a bound.
    const __int64 length = _filelengthi64(file.get());
    const bool sized =
        length >= 0 &&
        GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(file.get()))) == FILE_TYPE_DISK;
    const std::size_t limit = sized ? static_cast<std::size_t>(length) : streamedTextLimit;
    std::vector<std::uint8_t> text;
    text.resize(sized ? limit + 2 : 65536);
    std::size_t stored = 0;
    for (;;) {
        if (sized && stored >= limit) {
            break;
        }
        if (!sized && text.size() - stored < 65536) {
            text.resize(text.size() * 2);
        }
        const std::size_t room = sized ? limit - stored : text.size() - stored;
        const int got = _read(file.get(), text.data() + stored,
                              static_cast<unsigned>(std::min(room, readStep)));
        if (got < 0) {
            return readError(path, "cannot read", std::strerror(errno));
        }
        if (got == 0) {
            break;  // the end of the file, or a Ctrl-Z
        }
        stored += static_cast<std::size_t>(got);
        if (!sized && stored > limit) {
            return readError(path, "cannot read", "more than 64 MiB from a stream");
        }
    }
    text.resize(stored);
    text.push_back('\n');
    text.push_back(endMark);
    return text;
}

}  // namespace quintora
