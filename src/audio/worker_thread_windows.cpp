#include "audio/worker_thread.h"

namespace quintora {

// Windows has no asynchronous signals to keep from the worker: Ctrl-C comes
// to a handler thread of its own.
std::thread startWorkerThread(std::function<void()> work) {
    return std::thread(std::move(work));
}

}  // namespace quintora
