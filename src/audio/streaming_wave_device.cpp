#include "audio/streaming_wave_device.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>

#include "audio/device_thread.h"
#include "audio/worker_thread.h"

namespace quintora {

namespace {

// How often a wait with nothing to wait for looks again.
constexpr int lookAgainMilliseconds = 250;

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
    std::deque<WaveHeader*> queue;
    Command command = Command::Play;
    Opening opening = Opening::Pending;
    bool ended = false;
    std::string failure;
    std::atomic<bool> failed{false};

    void run();
    void markDone(WaveHeader* header);
    void fail(std::string why, WaveHeader* current, WaveHeader* lastWritten);
    void end();
};

void StreamingWaveDevice::Shared::markDone(WaveHeader* header) {
    header->flags.fetch_or(headerDone);
    toOwner.signal();
}

void StreamingWaveDevice::Shared::fail(std::string why, WaveHeader* current,
                                       WaveHeader* lastWritten) {
    std::deque<WaveHeader*> given;
    {
        std::lock_guard lock(mutex);
        failure = std::move(why);
        failed.store(true);
        given.swap(queue);
    }
    // Every block comes back, so that no wait for one hangs; the refusals
    // that follow carry the reason to the program.
    for (WaveHeader* header : {current, lastWritten}) {
        if (header != nullptr) {
            given.push_back(header);
        }
    }
    for (WaveHeader* header : given) {
        header->flags.fetch_or(headerDone);
    }
    toOwner.signal();
}

void StreamingWaveDevice::Shared::end() {
    std::lock_guard lock(mutex);
    ended = true;
    changed.notify_all();
}

void StreamingWaveDevice::Shared::run() {
    const bool opened = backend->open(format);
    {
        std::lock_guard lock(mutex);
        if (!opened) {
            failure = backend->error();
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
    WaveHeader* lastWritten = nullptr;  // all handed over, not yet marked done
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
        WaveHeader* next = nullptr;
        if (now != Command::Drop && !queue.empty()) {
            next = queue.front();
            queue.pop_front();
        }
        lock.unlock();

        if (now == Command::Drop) {
            backend->drop();  // drop, not drain: what is queued goes unheard
            backend->close();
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
            if (!backend->write({next->data, next->bufferLength}, stop.get_token())) {
                fail(backend->error(), next, nullptr);
                continue;
            }
            lastWritten = next;
            continue;
        }
        // Closing: the block logic has seen every block done.
        if (lastWritten != nullptr) {
            markDone(lastWritten);
        }
        const bool played = failed.load() || backend->drain();
        const bool closed = backend->close();
        if (!failed.load() && (!played || !closed)) {
            fail(backend->error(), nullptr, nullptr);
        }
        end();
        return;
    }
}

StreamingWaveDevice::StreamingWaveDevice(std::unique_ptr<StreamBackend> backend,
                                         StreamTimeouts timeouts)
    : shared_(std::make_shared<Shared>(std::move(backend))), timeouts_(timeouts) {}

StreamingWaveDevice::~StreamingWaveDevice() {
    abandon();
}

bool StreamingWaveDevice::open(const WaveFormat& format) {
    Shared& shared = *shared_;
    if (worker_.joinable()) {
        std::lock_guard lock(shared.mutex);
        shared.failure = "the audio device is open already";
        return false;
    }
    if (!shared.toOwner.valid()) {
        std::lock_guard lock(shared.mutex);
        shared.failure = "cannot set up the audio device: no event for waiting";
        return false;
    }
    shared.format = format;
    worker_ = startWorkerThread([keep = shared_] { keep->run(); });
    std::unique_lock lock(shared.mutex);
    if (!shared.changed.wait_for(lock, timeouts_.open, [&shared] {
            return shared.opening != Shared::Opening::Pending;
        })) {
        const auto waited = timeouts_.open.count();
        shared.failure = "the audio device did not answer within " +
                         (waited % 1000 == 0 ? std::to_string(waited / 1000) + " seconds"
                                             : std::to_string(waited) + " ms") +
                         " (is the sound server stalled?)";
        shared.failed.store(true);
        shared.command = Shared::Command::Drop;
        lock.unlock();
        shared.stop.request_stop();
        worker_.detach();  // it may never come back; it owns what it uses
        return false;
    }
    if (shared.opening == Shared::Opening::Refused) {
        lock.unlock();
        worker_.join();
        return false;
    }
    return true;
}

bool StreamingWaveDevice::prepare(WaveHeader& header) {
    if (!worker_.joinable() || failed()) {
        return false;
    }
    header.flags.fetch_or(headerPrepared);
    return true;
}

bool StreamingWaveDevice::write(WaveHeader& header) {
    Shared& shared = *shared_;
    if (!worker_.joinable() || failed() || (header.flags.load() & headerPrepared) == 0) {
        return false;
    }
    header.flags.fetch_and(~headerDone);
    {
        std::lock_guard lock(shared.mutex);
        shared.queue.push_back(&header);
    }
    shared.work.notify_one();
    return true;
}

bool StreamingWaveDevice::unprepare(WaveHeader& header) {
    if (failed() || (header.flags.load() & headerDone) == 0) {
        return false;
    }
    header.flags.fetch_and(~headerPrepared);
    return true;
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

void StreamingWaveDevice::close() {
    stopWorker(false);
}

void StreamingWaveDevice::abandon() {
    stopWorker(true);
}

std::string StreamingWaveDevice::lastError() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->failure;
}

void StreamingWaveDevice::idle(Keyboard& keyboard) {
    shared_->toOwner.wait(keyboard, lookAgainMilliseconds);
}

std::uint64_t StreamingWaveDevice::framesPlayed() const {
    return shared_->backend->framesPlayed();
}

std::uint64_t StreamingWaveDevice::underruns() const {
    return shared_->backend->underruns();
}

bool StreamingWaveDevice::failed() const {
    return shared_->failed.load();
}

}  // namespace quintora
