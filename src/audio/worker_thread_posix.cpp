#include <pthread.h>

#include <csignal>
#include <new>
#include <system_error>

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
    } catch (const std::system_error& error) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        // EAGAIN: no room for the thread's stack (or the threads allowed are used up).
        if (error.code() == std::errc::resource_unavailable_try_again) {
            throw std::bad_alloc();
        }
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}

}  // namespace quintora
