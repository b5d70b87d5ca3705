#include <new>
#include <system_error>

#include "audio/worker_thread.h"

namespace quintora {

// Windows has no asynchronous signals to keep from the worker: Ctrl-C comes
// to a handler thread of its own.
std::thread startWorkerThread(std::function<void()> work) {
    try {
        return std::thread(std::move(work));
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::resource_unavailable_try_again) {
            throw std::bad_alloc();  // no room for the thread's stack
        }
        throw;
    }
}

}  // namespace quintora
