#include <pthread.h>

#include <csignal>

#include "audio/worker_thread.h"

namespace quintora {

std::thread startWorkerThread(std::function<void()> work) {
    sigset_t set;
    sigfillset(&set);
    // Faults stay with the thread that causes them.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
        sigdelset(&set, fault);
    }
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &set, &before);
    std::thread thread;
    try {
        thread = std::thread(std::move(work));  // inherits the mask
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}

}  // namespace quintora
