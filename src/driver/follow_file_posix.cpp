#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "driver/follow_file.h"

namespace quintora {

namespace {

Error systemError() {
    return deviceError(std::strerror(errno));
}

}  // namespace

FollowFile::~FollowFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

Status FollowFile::open(const std::string& path) {
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor_ < 0) {
        return systemError();
    }
    return {};
}

// A pipe whose reader has gone raises SIGPIPE in the writing thread, which
// would end the whole program without a word: it is held back for the write
// and taken, so that the write fails with EPIPE instead. One that was
// pending already is someone else's and is left.
Status FollowFile::write(std::string_view bytes) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    sigset_t pending;
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    int failure = 0;
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failure = written < 0 ? errno : EIO;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (failure == EPIPE && !pendingBefore) {
        const timespec none{};
        while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (failure != 0) {
        errno = failure;
        return systemError();
    }
    return {};
}

}  // namespace quintora
