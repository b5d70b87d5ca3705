#include "audio/streaming_wave_device.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <stop_token>
#include <string>

#include "audio/device_thread.h"
#include "audio/worker_thread.h"

namespace quintora {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait with nothing to wait for looks again.
constexpr int lookAgainMilliseconds = 250;
// One look at a backend that has not moved counts for this much at most.
constexpr auto lookCountsAtMost = std::chrono::milliseconds(2 * lookAgainMilliseconds);

const char* const stalledServer = " (is the sound server stalled?)";

// A call of the backend, with memory that runs out in it (std::bad_alloc, on
// the worker, where nothing else would catch it) as its failure.
template <typename Call>
Status guarded(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return Error{ErrorKind::Memory, "out of memory"};
    }
}

// "5 seconds", or "200 ms" for a bound that is no whole number of seconds.
std::string spoken(std::chrono::milliseconds bound) {
    const auto count = bound.count();
    return count % 1000 == 0 ? std::to_string(count / 1000) + " seconds"
                             : std::to_string(count) + " ms";
}

}  // namespace

// Shared by the device and its worker, so that a worker left to itself keeps
// what it uses alive.
struct StreamingWaveDevice::Shared {
    enum class Command { Play, Close, Drop };
    enum class Opening { Pending, Open, Refused };

    explicit Shared(std::unique_ptr<StreamBackend> stream) : backend(std::move(stream)) {}

    std::unique_ptr<StreamBackend> backend;
    WaveFormat format;
    WakeUp toOwner;
    std::stop_source stop;

    mutable std::mutex mutex;         // guards everything below but the atomics
    std::condition_variable work;     // to the worker: a block or a command
    std::condition_variable changed;  // to the owner: opened, or the worker ended
    std::deque<DeviceBlock*> queue;
    Command command = Command::Play;
    Opening opening = Opening::Pending;
    bool ended = false;
    std::string failure;
    ErrorKind failureKind = ErrorKind::Device;  // the backend's own, or Memory
    std::atomic<bool> failed{false};
    std::atomic<std::uint64_t> blocksDone{0};  // marked done by the worker

    void run();
    void markDone(DeviceBlock* block);
    // Keeps `why` as the failure, with the mutex held.
    void keep(const Error& why);
    void fail(const Error& why, DeviceBlock* current);
    // A failed call of the backend: a backend whose memory ran out in a call
    // is in no state to finish, and is dropped at once (a file: removed).
    void failCall(const Error& why, DeviceBlock* current);
    void end();
};

void StreamingWaveDevice::Shared::markDone(DeviceBlock* block) {
    block->done.store(true);
    blocksDone.fetch_add(1);
    toOwner.signal();
}

void StreamingWaveDevice::Shared::keep(const Error& why) {
    try {
        failure = why.detail;
        failureKind = why.kind;
    } catch (const std::bad_alloc&) {
        // No room for its words: then memory is what ran out. (Short enough
        // to need none.)
        failure = "out of memory";
        failureKind = ErrorKind::Memory;
    }
}

// Takes no memory, which may be what ran out.
void StreamingWaveDevice::Shared::fail(const Error& why, DeviceBlock* current) {
    {
        std::lock_guard lock(mutex);
        keep(why);
        failed.store(true);
        // Every block comes back, so that no wait for one hangs; the
        // refusals that follow carry the reason to the program.
        for (DeviceBlock* block : queue) {
            block->done.store(true);
        }
        queue.clear();
    }
    if (current != nullptr) {
        current->done.store(true);
    }
    toOwner.signal();
}

void StreamingWaveDevice::Shared::failCall(const Error& why, DeviceBlock* current) {
    if (why.kind == ErrorKind::Memory) {
        [[maybe_unused]] Status dropped = guarded([this] {
            backend->drop();
            return Status{};
        });
    }
    fail(why, current);
}

void StreamingWaveDevice::Shared::end() {
    std::lock_guard lock(mutex);
    ended = true;
    changed.notify_all();
}

void StreamingWaveDevice::Shared::run() {
    const Status opened = guarded([this] { return backend->open(format); });
    if (!opened && opened.error().kind == ErrorKind::Memory) {
        failCall(opened.error(), nullptr);
    }
    {
        std::lock_guard lock(mutex);
        if (!opened) {
            keep(opened.error());
        }
        opening = opened ? Opening::Open : Opening::Refused;
        changed.notify_all();
    }
    if (!opened) {
        end();
        return;
    }
    const std::uint64_t tailFrames =
        std::uint64_t{format.samplesPerSecond} * tailMilliseconds / 1000;
    DeviceBlock* lastWritten = nullptr;  // all handed over, not yet marked done
    for (;;) {
        std::unique_lock lock(mutex);
        const auto haveWork = [this] { return !queue.empty() || command != Command::Play; };
        if (!haveWork()) {
            if (lastWritten == nullptr || failed.load()) {
                work.wait(lock, haveWork);
            } else {
                // Nothing to hand over: the song's end, or the mixer has not
                // caught up. The last block comes back once its end is near.
                lock.unlock();
                const std::uint64_t pending = backend->framesPending();
                if (pending <= tailFrames) {
                    markDone(lastWritten);
                    lastWritten = nullptr;
                    continue;
                }
                const auto left =
                    static_cast<long long>((pending - tailFrames) * 1000 / format.samplesPerSecond);
                lock.lock();
                work.wait_for(lock,
                              std::chrono::milliseconds(std::clamp(
                                  left, 1LL, static_cast<long long>(lookAgainMilliseconds))),
                              haveWork);
                continue;
            }
        }
        const Command now = command;
        DeviceBlock* next = nullptr;
        if (now != Command::Drop && !queue.empty()) {
            next = queue.front();
            queue.pop_front();
        }
        lock.unlock();

        if (now == Command::Drop) {
            // Drop, not drain: what is queued goes unheard; nothing is kept.
            [[maybe_unused]] Status closed = guarded([this] {
                backend->drop();
                return backend->close();
            });
            end();
            return;
        }
        if (next != nullptr) {
            if (lastWritten != nullptr) {
                markDone(lastWritten);  // another block follows it: its memory is free
                lastWritten = nullptr;
            }
            if (failed.load()) {
                markDone(next);
                continue;
            }
            if (Status written =
                    guarded([this, next] { return backend->write(next->bytes, stop.get_token()); });
                !written) {
                failCall(written.error(), next);
                continue;
            }
            lastWritten = next;
            continue;
        }
        // Closing: the block logic has seen every block done.
        if (lastWritten != nullptr) {
            markDone(lastWritten);
        }
        if (!failed.load()) {
            if (Status played = guarded([this] { return backend->drain(); }); !played) {
                failCall(played.error(), nullptr);
            }
        }
        const bool failedBefore = failed.load();
        if (Status closed = guarded([this] { return backend->close(); });
            !closed && !failedBefore) {
            failCall(closed.error(), nullptr);
        }
        end();
        return;
    }
}

StreamingWaveDevice::StreamingWaveDevice(std::unique_ptr<StreamBackend> backend,
                                         StreamTimeouts timeouts)
    : shared_(std::make_shared<Shared>(std::move(backend))), timeouts_(timeouts) {}

StreamingWaveDevice::~StreamingWaveDevice() {
    drop();
}

Status StreamingWaveDevice::open(const WaveFormat& format) {
    Shared& shared = *shared_;
    if (worker_.joinable()) {
        return deviceError("the audio device is open already");
    }
    if (!shared.toOwner.valid()) {
        return deviceError("cannot set up the audio device: no event for waiting");
    }
    shared.format = format;
    worker_ = startWorkerThread([keep = shared_] { keep->run(); });
    std::unique_lock lock(shared.mutex);
    if (!shared.changed.wait_for(lock, timeouts_.open, [&shared] {
            return shared.opening != Shared::Opening::Pending;
        })) {
        shared.failure =
            "the audio device did not answer within " + spoken(timeouts_.open) + stalledServer;
        shared.failed.store(true);
        shared.command = Shared::Command::Drop;
        lock.unlock();
        shared.stop.request_stop();
        worker_.detach();  // it may never come back; it owns what it uses
        return outcome();
    }
    if (shared.opening == Shared::Opening::Refused) {
        lock.unlock();
        worker_.join();
        return Error{shared.failureKind, shared.failure};
    }
    lock.unlock();
    restartStallWatch();
    return {};
}

Status StreamingWaveDevice::write(DeviceBlock& block) {
    Shared& shared = *shared_;
    if (!worker_.joinable()) {
        return deviceError("the audio device is not open");
    }
    if (shared.failed.load()) {
        return outcome();
    }
    block.done.store(false);
    {
        std::lock_guard lock(shared.mutex);
        shared.queue.push_back(&block);
    }
    shared.work.notify_one();
    restartStallWatch();
    return {};
}

void StreamingWaveDevice::stopWorker(bool drop) {
    Shared& shared = *shared_;
    if (!worker_.joinable()) {
        return;
    }
    std::unique_lock lock(shared.mutex);
    if (drop) {
        shared.command = Shared::Command::Drop;
        shared.queue.clear();
    } else {
        shared.command = Shared::Command::Close;
    }
    shared.work.notify_one();
    if (!drop) {
        // The drain: as long as it takes, unless the backend stalls in it.
        restartStallWatch();
        while (!shared.changed.wait_for(lock, std::chrono::milliseconds(lookAgainMilliseconds),
                                        [&shared] { return shared.ended; })) {
            lock.unlock();
            const bool gone = stalled();
            lock.lock();
            if (gone) {
                lock.unlock();
                shared.stop.request_stop();
                worker_.detach();  // it may never come back; it owns what it uses
                return;
            }
        }
        lock.unlock();
        worker_.join();
        return;
    }
    lock.unlock();
    shared.stop.request_stop();
    lock.lock();
    if (shared.changed.wait_for(lock, timeouts_.drop, [&shared] { return shared.ended; })) {
        lock.unlock();
        worker_.join();
    } else {
        lock.unlock();
        worker_.detach();  // a stalled output: the program does not wait for it
    }
}

Status StreamingWaveDevice::drain() {
    stopWorker(false);
    return outcome();
}

void StreamingWaveDevice::drop() {
    stopWorker(true);
}

Status StreamingWaveDevice::outcome() const {
    if (!shared_->failed.load()) {
        return {};
    }
    std::lock_guard lock(shared_->mutex);
    return Error{shared_->failureKind, shared_->failure};
}

Status StreamingWaveDevice::wait(Keyboard& keyboard) {
    shared_->toOwner.wait(keyboard, lookAgainMilliseconds);
    if (worker_.joinable() && stalled()) {
        return outcome();
    }
    return {};
}

void StreamingWaveDevice::restartStallWatch() {
    watch_.lastLook = Clock::now();
    watch_.stillFor = {};
}

bool StreamingWaveDevice::stalled() {
    Shared& shared = *shared_;
    if (timeouts_.stall.count() == 0 || shared.failed.load()) {
        return false;
    }
    const Clock::time_point now = Clock::now();
    const std::uint64_t done = shared.blocksDone.load();
    const std::uint64_t played = shared.backend->framesPlayed();
    const Clock::duration sinceLook = now - watch_.lastLook;
    watch_.lastLook = now;
    if (done != watch_.seenDone || played != watch_.seenPlayed) {
        watch_.seenDone = done;
        watch_.seenPlayed = played;
        watch_.stillFor = {};
        return false;
    }
    watch_.stillFor += std::min<Clock::duration>(sinceLook, lookCountsAtMost);
    if (watch_.stillFor < timeouts_.stall) {
        return false;
    }
    // Every block comes back, so that no wait for one hangs, and every later
    // call is refused with the reason.
    shared.fail(deviceError("the audio device played nothing for " + spoken(timeouts_.stall) +
                            stalledServer),
                nullptr);
    return true;
}

std::uint64_t StreamingWaveDevice::framesPlayed() const {
    return shared_->backend->framesPlayed();
}

std::uint64_t StreamingWaveDevice::underruns() const {
    return shared_->backend->underruns();
}

}  // namespace quintora
