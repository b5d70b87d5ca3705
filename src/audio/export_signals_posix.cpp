#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// What each handled signal did before: written once before the handlers are
// set, then only read. The default action, or a sanitizer's own handler,
// which a fault of the program's own goes back to.
struct sigaction before[NSIG];

// The signals that report the instruction they come from. Sent by the kernel
// for it (si_code > 0), the handler returns, so that the instruction runs
// again and faults under the action from before, which then tells where.
// SIGTRAP and SIGSYS are not among them: their instruction is behind them.
bool refaults(int signal, const siginfo_t* info) {
    return info != nullptr && info->si_code > 0 &&
           (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL);
}

// Only async-signal-safe calls: unlink, sigaction, raise.
extern "C" void removeAndEnd(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;  // for the faulting code, which runs again
    if (noted.load(std::memory_order_acquire)) {
        ::unlink(unfinishedPath);
    }
    if (refaults(signal, info)) {
        ::sigaction(signal, &before[signal], nullptr);
    } else {
        // Sent, or no fault: the default action, whatever handled it before
        // (a sanitizer reports a fault that is none). Pending until the
        // handler returns, the signal now blocked; then it ends the process
        // as it would have (a core dump where that is its default), and the
        // parent sees that signal.
        struct sigaction fallback {};

        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
    }
    errno = savedErrno;
}

void handle(int signal) {
    if (signal <= 0 || signal >= NSIG || ::sigaction(signal, nullptr, &before[signal]) != 0 ||
        before[signal].sa_handler == SIG_IGN) {
        return;  // nohup, or a background job without job control
    }

    struct sigaction handler {};

    handler.sa_sigaction = removeAndEnd;
    sigfillset(&handler.sa_mask);  // one handler at a time
    handler.sa_flags = SA_RESTART | SA_SIGINFO;
    ::sigaction(signal, &handler, nullptr);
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
    // Every signal whose default action ends the process, but SIGPIPE
    // (below) and SIGKILL, which no handler sees.
    for (int signal :
         {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
          SIGXFSZ, SIGPOLL, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
        handle(signal);
    }
#ifdef SIGSTKFLT
    handle(SIGSTKFLT);
#endif
#ifdef SIGPWR
    handle(SIGPWR);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        handle(signal);
    }
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace quintora
