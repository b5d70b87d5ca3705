#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "audio/export_signals.h"

namespace quintora {

namespace {

// Written by the thread that makes the file while `noted` is false, read by
// the handler only while it is true.
char unfinishedPath[PATH_MAX];
std::atomic<bool> noted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// Only async-signal-safe calls: unlink, sigaction, raise.
extern "C" void removeAndEnd(int signal) {
    if (noted.load(std::memory_order_acquire)) {
        ::unlink(unfinishedPath);
    }

    struct sigaction fallback {};

    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Pending until the handler returns, the signal now blocked; then it
    // ends the process as it would have, and the parent sees that signal.
    ::raise(signal);
}

}  // namespace

void noteUnfinishedFile(const char* path) {
    noted.store(false, std::memory_order_release);
    const std::size_t length = std::strlen(path);
    if (length < sizeof unfinishedPath) {
        std::memcpy(unfinishedPath, path, length + 1);
        noted.store(true, std::memory_order_release);
    }
}

void forgetUnfinishedFile() {
    noted.store(false, std::memory_order_release);
}

void setUpExportSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};

        if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) {
            continue;  // nohup, or a background job without job control
        }

        struct sigaction handler {};

        handler.sa_handler = removeAndEnd;
        sigfillset(&handler.sa_mask);  // one handler at a time
        handler.sa_flags = SA_RESTART;
        ::sigaction(signal, &handler, nullptr);
    }
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace quintora
