// The export's file on Windows. Names are UTF-8 in the program and go to the
// wide calls, so that any name Windows allows works; the file calls are given
// the long form (\\?\C:\folder\name), which takes paths past MAX_PATH, so that
// the temporary name beside an OUT of up to 259 characters, longer by 8, works
// too, and an OUT in the long form itself.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <string_view>

#include "audio/export_signals.h"
#include "audio/file_identity.h"
#include "audio/output_file.h"
#include "audio/windows_error.h"
#include "audio/windows_names.h"
#include "audio/windows_text.h"

namespace quintora {

namespace {

std::size_t lastSeparator(const std::string& path) {
    return path.find_last_of("/\\:");
}

// The folder as typed, for messages.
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

bool startsWith(std::wstring_view text, std::wstring_view start) {
    return text.substr(0, start.size()) == start;
}

// The file behind `path`, to ask its type; closed by the caller.
HANDLE openForIdentity(const std::wstring& path) {
    return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

constexpr std::string_view deviceRefused =
    "a device cannot take a sound file, whose header is completed last; name a file";

// The most UTF-16 units a name in a folder may have.
constexpr std::size_t nameMax = 255;

// "." + the target's name + ".XXXXXX" in the target's folder, the X's to be
// replaced by random letters; the name cut short, at the start of a
// character, when the whole would be longer than a name may be.
std::wstring temporaryPattern(const std::wstring& target) {
    const std::size_t at = target.find_last_of(L'\\');
    const std::wstring folder = target.substr(0, at + 1);
    std::wstring name = target.substr(at + 1);
    constexpr std::size_t added = std::string_view(".").size() + std::string_view(".XXXXXX").size();
    if (name.size() > nameMax - added) {
        std::size_t kept = nameMax - added;
        if (name[kept] >= 0xDC00 && name[kept] <= 0xDFFF) {
            --kept;  // the second half of a surrogate pair
        }
        name.resize(kept);
    }
    return folder + L"." + name + L".XXXXXX";
}

}  // namespace

std::string OutputFile::refusedName(const std::string& path) {
    if (isWindowsDeviceName(path)) {
        return "cannot write " + path + ": " + std::string(deviceRefused);
    }
    return {};
}

bool OutputFile::namesDevice(const std::string& path) {
    return isWindowsDeviceName(path);
}

std::string OutputFile::createdName(const std::string& path) {
    return windowsCreatedName(path);
}

void OutputFile::clearSystemError() {
    errno = 0;
    SetLastError(0);
}

// libsndfile writes with WriteFile, which tells its failure by GetLastError
// alone; the C library's own calls set errno.
std::string OutputFile::systemErrorText() {
    if (const DWORD error = GetLastError(); error != 0) {
        return windowsErrorText(error);
    }
    return errno != 0 ? std::strerror(errno) : std::string();
}

Status OutputFile::open(const std::string& path, const std::string& keep) {
    path_ = path;
    if (std::string refused = refusedName(path); !refused.empty()) {
        return deviceError(std::move(refused));
    }
    const std::wstring target = longFileName(path);
    if (startsWith(target, L"\\\\.\\")) {
        return fail(std::string(deviceRefused));
    }
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return fail("Is a directory");
        }
        if (!keep.empty() && isSameFile(path, keep)) {
            return fail("it is the score being exported");
        }
        HANDLE existing = openForIdentity(target);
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
            // None can seek back to complete the header, so none is written
            // in place (libsndfile takes them for pipes).
            return fail(std::string(deviceRefused));
        }
    }
    finalPath_ = utf8Text(target);
    return openTemporary();
}

Status OutputFile::openTemporary() {
    // Windows has symbolic links too, but a rename over one replaces the link
    // itself; the name is taken as it is.
    std::wstring name = temporaryPattern(wideText(finalPath_));
    std::mt19937_64 random(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<std::uint64_t>(GetCurrentProcessId()) << 40);
    constexpr std::wstring_view letters =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        for (std::size_t at = name.size() - 6; at < name.size(); ++at) {
            name[at] = letters[pick(random)];
        }
        tempPath_ = utf8Text(name);
        noteUnfinishedFile(tempPath_.c_str());
        // What mkstemp does: created only if it does not exist yet. Shared for
        // deleting, so that the console's control handler can remove it while
        // it is still open.
        file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (error != 0 && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        forgetUnfinishedFile();
        tempPath_.clear();
        if (error == ERROR_INVALID_NAME || error == ERROR_FILENAME_EXCED_RANGE) {
            return fail(windowsErrorText(error));  // the name's fault, not the folder's
        }
        return deviceError("cannot create a file in " + folderOf(path_) + ": " +
                           windowsErrorText(error));
    }
    descriptor_ = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), 0);  // binary
    if (descriptor_ < 0) {
        CloseHandle(file);
        return fail(std::strerror(errno));
    }
    return {};
}

void OutputFile::startWriteBack(std::uint64_t bytes) {
    // Windows' cache manager writes behind on its own: nothing to start.
    bytesFlushed_ = bytes;
}

Status OutputFile::finish() {
    const int closed = _close(descriptor_);
    descriptor_ = -1;
    if (closed != 0) {
        return fail(std::strerror(errno));
    }
    if (!tempPath_.empty()) {
        if (!MoveFileExW(wideText(tempPath_).c_str(), wideText(finalPath_).c_str(),
                         MOVEFILE_REPLACE_EXISTING)) {
            return fail(windowsErrorText(GetLastError()));
        }
        forgetUnfinishedFile();
        tempPath_.clear();
    }
    return {};
}

void OutputFile::discard() {
    if (descriptor_ >= 0) {
        _close(descriptor_);
        descriptor_ = -1;
    }
    if (!tempPath_.empty()) {
        DeleteFileW(wideText(tempPath_).c_str());
        forgetUnfinishedFile();
        tempPath_.clear();
    }
}

}  // namespace quintora
