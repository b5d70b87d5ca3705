// The follow stream's file on Windows: the name goes to the wide call, and a
// failure is told in Windows' own reason, in the export's plain words where
// it has them (a missing folder, access denied, a full disk), rather than
// the C library's coarse mapping of it.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "audio/windows_error.h"
#include "audio/windows_text.h"
#include "driver/follow_file.h"

namespace quintora {

namespace {

void clearErrors() {
    errno = 0;
    SetLastError(0);
}

Error systemError() {
    if (const DWORD error = GetLastError(); error != 0) {
        return deviceError(windowsErrorText(error));
    }
    return deviceError(std::strerror(errno != 0 ? errno : EIO));
}

}  // namespace

FollowFile::~FollowFile() {
    if (descriptor_ >= 0) {
        _close(descriptor_);
    }
}

Status FollowFile::open(const std::string& path) {
    const std::wstring name = wideText(path);
    // Windows says only "access is denied" of a folder; the export's words.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return deviceError(std::strerror(EISDIR));
    }
    clearErrors();
    descriptor_ = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
    if (descriptor_ < 0) {
        return systemError();
    }
    return {};
}

Status FollowFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        clearErrors();
        const int written = _write(descriptor_, bytes.data(), static_cast<unsigned>(bytes.size()));
        if (written <= 0) {
            return systemError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace quintora
