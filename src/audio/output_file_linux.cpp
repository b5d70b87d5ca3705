#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "audio/export_signals.h"
#include "audio/file_identity.h"
#include "audio/output_file.h"

namespace quintora {

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string inFolderOf(const std::string& path, const std::string& name) {
    const std::string folder = folderOf(path);
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The name that writing through `path` reaches: symlinks followed to the
// last one's target, so that the rename replaces the file and the link stays
// a link. A dangling link gives the name its target is to have.
std::string followLinks(std::string path) {
    // A loop of links was refused by stat already; 40 hops is the system's own bound.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};

        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0) {
            break;
        }
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : inFolderOf(path, target);
    }
    return path;
}

// The temporary file's name: "." + the target's name + ".XXXXXX", the X's
// to be replaced by random letters. The target's name is cut short when the
// whole would be longer than the folder's file system allows, at the start of
// a character, for a person who sees it.
std::string temporaryPattern(const std::string& folder, const std::string& name) {
    constexpr std::size_t added = std::string_view(".").size() + std::string_view(".XXXXXX").size();
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t nameMax =
        limit > static_cast<long>(added) ? static_cast<std::size_t>(limit) : 255;
    std::size_t kept = std::min(name.size(), nameMax - added);
    while (kept > 0 && kept < name.size() &&
           (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) {
        --kept;  // a UTF-8 continuation byte
    }
    return (folder.back() == '/' ? folder : folder + "/") + "." + name.substr(0, kept) + ".XXXXXX";
}

// The new file takes the replaced one's owner, where the system lets it
// (the owner for root, the group for a member of it), then its mode, which
// a change of owner could have cut down.
void takeOwnerAndMode(int descriptor, const struct stat& replaced) {
    if (::fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0) {
        [[maybe_unused]] const int ignored =
            ::fchown(descriptor, static_cast<uid_t>(-1), replaced.st_gid);
    }
    ::fchmod(descriptor, replaced.st_mode & 07777);
}

// Why a file of this type is not written, or empty when it can be tried.
std::string refusalFor(mode_t type) {
    if (S_ISDIR(type)) {
        return std::strerror(EISDIR);
    }
    if (S_ISFIFO(type) || S_ISSOCK(type)) {
        return "a pipe cannot take a sound file, whose header is completed last; name a file";
    }
    if (S_ISBLK(type)) {
        return "it is a disk device; name a file";
    }
    return {};
}

}  // namespace

// A name here is its bytes, and what it names only open() can tell.
std::string OutputFile::refusedName(const std::string&) {
    return {};
}

bool OutputFile::namesDevice(const std::string& path) {
    struct stat info {};

    return ::stat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode));
}

std::string OutputFile::createdName(const std::string& path) {
    return path;
}

void OutputFile::clearSystemError() {
    errno = 0;
}

std::string OutputFile::systemErrorText() {
    return errno != 0 ? std::strerror(errno) : std::string();
}

Status OutputFile::open(const std::string& path, const std::string& keep) {
    path_ = path;

    struct stat existing {};

    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        // A name too long, a folder that cannot be searched, a link loop:
        // found now, not at the rename after the whole sound is written.
        return fail(std::strerror(errno));
    }
    if (exists) {
        if (std::string why = refusalFor(existing.st_mode); !why.empty()) {
            return fail(std::move(why));
        }

        if (!keep.empty() && isSameFile(path, keep)) {
            return fail("it is the score being exported");
        }
        if (!S_ISREG(existing.st_mode)) {
            return openInPlace();
        }
    }
    if (Status opened = openTemporary(); !opened) {
        return opened;
    }
    if (exists) {
        takeOwnerAndMode(descriptor_, existing);
    }
    return {};
}

Status OutputFile::openInPlace() {
    // A device such as /dev/null is written as it is: no temporary file and
    // no rename, which would put a regular file in its place.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return fail(std::strerror(errno));
    }
    descriptor_ = fd;
    if (::lseek(fd, 0, SEEK_CUR) < 0) {
        return fail(
            "a device that cannot seek cannot take a sound file, whose header is "
            "completed last; name a file");
    }
    return {};
}

Status OutputFile::openTemporary() {
    finalPath_ = followLinks(path_);
    // The temporary file sits beside the target so that the final rename
    // stays on one file system.
    const std::string folder = folderOf(finalPath_);
    std::string name = temporaryPattern(folder, nameOf(finalPath_));
    // As mkstemp does, but the name is noted for the signal handlers before
    // the file exists, so that no moment leaves it unknown to them.
    // O_EXCL makes it safe; the seed only has to differ between programs.
    std::mt19937_64 random(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<std::uint64_t>(::getpid()) << 40);
    constexpr std::string_view letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        for (std::size_t at = name.size() - 6; at < name.size(); ++at) {
            name[at] = letters[pick(random)];
        }
        noteUnfinishedFile(name.c_str());
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        const int saved = errno;
        forgetUnfinishedFile();
        return deviceError("cannot create a file in " + folder + ": " + std::strerror(saved));
    }
    tempPath_ = name;
    descriptor_ = fd;
    // Made 0600, so that no one reads it half-written; a new file gets the
    // usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return {};
}

void OutputFile::startWriteBack(std::uint64_t bytes) {
    constexpr std::uint64_t step = 8 << 20;
    if (descriptor_ >= 0 && !tempPath_.empty() && bytes - bytesFlushed_ >= step) {
        ::sync_file_range(descriptor_, static_cast<off_t>(bytesFlushed_),
                          static_cast<off_t>(bytes - bytesFlushed_), SYNC_FILE_RANGE_WRITE);
        bytesFlushed_ = bytes;
    }
}

Status OutputFile::finish() {
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0) {
        return fail(std::strerror(errno));
    }
    if (!tempPath_.empty()) {
        if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
            return fail(std::strerror(errno));
        }
        // Forgotten only now: a signal in between removes a name that is
        // gone already.
        forgetUnfinishedFile();
        tempPath_.clear();
    }
    return {};
}

void OutputFile::discard() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        forgetUnfinishedFile();
        tempPath_.clear();
    }
}

}  // namespace quintora
