#pragma once

#include <functional>
#include <thread>

namespace quintora {

// Starts a thread that works beside the program's own (a device's worker,
// the status line) with the asynchronous signals blocked in it, and in every
// thread it starts (a sound server's client runs its own): those signals then
// all reach the program's own thread, whose handlers put the terminal back,
// and Ctrl-C works while a device is being opened. A thread that the system
// has no room for (its stack is memory too) throws std::bad_alloc, as memory
// that runs out does everywhere. One platform file defines it.
std::thread startWorkerThread(std::function<void()> work);

}  // namespace quintora
