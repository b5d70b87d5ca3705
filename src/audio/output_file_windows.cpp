#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <string_view>

#include "audio/export_signals.h"
#include "audio/output_file.h"
#include "audio/windows_error.h"

namespace quintora {

namespace {

std::size_t lastSeparator(const std::string& path) {
    return path.find_last_of("/\\:");
}

std::string folderOf(const std::string& path) {
    const std::size_t at = lastSeparator(path);
    if (at == std::string::npos) {
        return ".";
    }
    // "C:" names a drive's current folder, "\" and "C:\" a root: the
    // separator stays.
    if (path[at] == ':' || at == 0 || (at == 2 && path[1] == ':')) {
        return path.substr(0, at + 1);
    }
    return path.substr(0, at);
}

std::string nameOf(const std::string& path) {
    const std::size_t at = lastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

// The file behind `path`, to tell two names of one file apart; closed by the caller.
HANDLE openForIdentity(const std::string& path) {
    return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool sameFile(const std::string& one, const std::string& other) {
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

}  // namespace

bool OutputFile::open(const std::string& path, const std::string& keep) {
    path_ = path;
    error_.clear();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return fail("Is a directory");
        }
        if (!keep.empty() && sameFile(path, keep)) {
            return fail("it is the score being exported");
        }
        HANDLE existing = openForIdentity(path);
        const DWORD type =
            existing != INVALID_HANDLE_VALUE ? GetFileType(existing) : FILE_TYPE_DISK;
        if (existing != INVALID_HANDLE_VALUE) {
            CloseHandle(existing);
        }
        if (type == FILE_TYPE_PIPE) {
            return fail(
                "a pipe cannot take a sound file, whose header is completed last; name a file");
        }
        if (type == FILE_TYPE_CHAR) {
            // NUL, CON, COM1: none can seek back to complete the header, so
            // none is written in place (libsndfile takes them for pipes).
            return fail(
                "a device cannot take a sound file, whose header is completed last; "
                "name a file");
        }
    }
    return openTemporary();
}

bool OutputFile::openTemporary() {
    // Windows has symbolic links too, but a rename over one replaces the link
    // itself; the name is taken as it is.
    finalPath_ = path_;
    const std::string folder = folderOf(finalPath_);
    const bool separated = folder.back() == '/' || folder.back() == '\\' || folder.back() == ':';
    std::string name = folder + (separated ? "." : "\\.") + nameOf(finalPath_) + ".XXXXXX";
    std::mt19937_64 random(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<std::uint64_t>(GetCurrentProcessId()) << 40);
    constexpr std::string_view letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        for (std::size_t at = name.size() - 6; at < name.size(); ++at) {
            name[at] = letters[pick(random)];
        }
        noteUnfinishedFile(name.c_str());
        // What mkstemp does: created only if it does not exist yet. Shared for
        // deleting, so that the console's control handler can remove it while
        // it is still open.
        file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (error != 0 && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        forgetUnfinishedFile();
        error_ = "cannot create a file in " + folder + ": " + windowsErrorText(error);
        return false;
    }
    tempPath_ = name;
    descriptor_ = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), 0);  // binary
    if (descriptor_ < 0) {
        CloseHandle(file);
        return fail(std::strerror(errno));
    }
    return true;
}

void OutputFile::startWriteBack(std::uint64_t bytes) {
    // Windows' cache manager writes behind on its own: nothing to start.
    bytesFlushed_ = bytes;
}

bool OutputFile::finish() {
    const int closed = _close(descriptor_);
    descriptor_ = -1;
    if (closed != 0) {
        return fail(std::strerror(errno));
    }
    if (!tempPath_.empty()) {
        if (!MoveFileExA(tempPath_.c_str(), finalPath_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            return fail(windowsErrorText(GetLastError()));
        }
        forgetUnfinishedFile();
        tempPath_.clear();
    }
    return true;
}

void OutputFile::discard() {
    if (descriptor_ >= 0) {
        _close(descriptor_);
        descriptor_ = -1;
    }
    if (!tempPath_.empty()) {
        DeleteFileA(tempPath_.c_str());
        forgetUnfinishedFile();
        tempPath_.clear();
    }
}

}  // namespace quintora
