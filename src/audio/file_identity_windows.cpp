#include <windows.h>

#include "audio/file_identity.h"
#include "audio/windows_text.h"

namespace quintora {

namespace {

// The file behind `path` itself, a folder too, opened for no access at all.
HANDLE openForIdentity(const std::string& path) {
    return CreateFileW(longFileName(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

// One file is one volume and one index on it, whatever its names.
bool isSameFile(const std::string& one, const std::string& other) {
    HANDLE first = openForIdentity(one);
    HANDLE second = openForIdentity(other);
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    const bool same = first != INVALID_HANDLE_VALUE && second != INVALID_HANDLE_VALUE &&
                      GetFileInformationByHandle(first, &a) &&
                      GetFileInformationByHandle(second, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    for (HANDLE handle : {first, second}) {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    return same;
}

}  // namespace quintora
