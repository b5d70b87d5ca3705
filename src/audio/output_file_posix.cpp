#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::fail(std::string why) {
    error_ = "cannot write " + path_ + ": " + std::move(why);
    discard();
    return false;
}

bool OutputFile::open(const std::string& path, const std::string& keep) {
    path_ = path;
    error_.clear();

    struct stat existing {};

    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists) {
        if (std::string why = refusalFor(existing.st_mode); !why.empty()) {
            return fail(std::move(why));
        }

        struct stat kept {};

        // The same file under another name too: a hard link, a symlink, "./".
        if (!keep.empty() && ::stat(keep.c_str(), &kept) == 0 && kept.st_dev == existing.st_dev &&
            kept.st_ino == existing.st_ino) {
            return fail("it is the score being exported");
        }
        if (!S_ISREG(existing.st_mode)) {
            return openInPlace();
        }
    }
    return openTemporary();
}

bool OutputFile::openInPlace() {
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
    return true;
}

bool OutputFile::openTemporary() {
    finalPath_ = path_;
    // The temporary file sits beside the target so that the final rename
    // stays on one file system; mkstemp makes its name unique and safe.
    const std::string folder = folderOf(finalPath_);
    std::string pattern =
        folder + (folder.back() == '/' ? "." : "/.") + nameOf(finalPath_) + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        const int saved = errno;
        error_ = "cannot create a file in " + folder + ": " + std::strerror(saved);
        return false;
    }
    tempPath_ = pattern;
    descriptor_ = fd;
    // mkstemp gives 0600; the finished file gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return true;
}

void OutputFile::startWriteBack(std::uint64_t bytes) {
    constexpr std::uint64_t step = 8 << 20;
    if (descriptor_ >= 0 && !tempPath_.empty() && bytes - bytesFlushed_ >= step) {
        ::sync_file_range(descriptor_, static_cast<off_t>(bytesFlushed_),
                          static_cast<off_t>(bytes - bytesFlushed_), SYNC_FILE_RANGE_WRITE);
        bytesFlushed_ = bytes;
    }
}

bool OutputFile::finish() {
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0) {
        return fail(std::strerror(errno));
    }
    if (!tempPath_.empty()) {
        if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
            return fail(std::strerror(errno));
        }
        tempPath_.clear();
    }
    return true;
}

void OutputFile::discard() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

}  // namespace quintora
