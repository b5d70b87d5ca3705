#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "audio/stream_backend.h"

namespace quintora::testing {

// What a test controls and sees of a ScriptedStream; it must outlive the
// stream (a worker left to itself keeps the stream).
struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    bool writesGo = true;  // false: write() waits until set (or a stop)
    std::chrono::milliseconds openDelay{0};
    bool openRefused = false;
    int failWrite = 0;         // the write (from 1) that fails; 0: none
    bool outOfMemory = false;  // the refused open and the failing write throw std::bad_alloc
    bool dropHangs = false;
    std::chrono::milliseconds drainTime{0};  // how long the drain plays out
    std::atomic<std::uint64_t> pending{0};   // what framesPending() says
    std::vector<std::size_t> writes;         // bytes of each write, in order
    bool drained = false;
    bool dropped = false;
    bool closed = false;

    void let(bool go) {
        std::lock_guard lock(mutex);
        writesGo = go;
        changed.notify_all();
    }
};

// A streaming backend that does what its script says: the test backend of
// the streaming adapter.
class ScriptedStream final : public StreamBackend {
public:
    explicit ScriptedStream(Script& script) : s_(script) {}

    Status open(const WaveFormat&) override {
        std::this_thread::sleep_for(s_.openDelay);
        return s_.openRefused ? gaveUp() : Status{};
    }

    Status write(std::span<const std::uint8_t> bytes, std::stop_token stop) override {
        using namespace std::chrono_literals;
        // A stop request wakes the wait, as a real output's stop does.
        const std::stop_callback wake(stop, [this] {
            std::lock_guard lock(s_.mutex);
            s_.changed.notify_all();
        });
        std::unique_lock lock(s_.mutex);
        s_.changed.wait_for(lock, 30s, [&] { return s_.writesGo || stop.stop_requested(); });
        s_.writes.push_back(bytes.size());
        written_ += bytes.size() / 2;
        return static_cast<int>(s_.writes.size()) == s_.failWrite ? gaveUp() : Status{};
    }

    std::uint64_t framesPending() override { return s_.pending.load(); }

    Status drain() override {
        std::this_thread::sleep_for(s_.drainTime);
        std::lock_guard lock(s_.mutex);
        s_.drained = true;
        played_.store(written_);
        return {};
    }

    void drop() override {
        if (s_.dropHangs) {
            std::this_thread::sleep_for(std::chrono::seconds(3));
        }
        std::lock_guard lock(s_.mutex);
        s_.dropped = true;
    }

    Status close() override {
        std::lock_guard lock(s_.mutex);
        s_.closed = true;
        return {};
    }

    std::uint64_t framesPlayed() const override { return played_.load(); }

private:
    Status gaveUp() const {
        if (s_.outOfMemory) {
            throw std::bad_alloc();
        }
        return deviceError("the scripted output gave up");
    }

    Script& s_;
    std::uint64_t written_ = 0;  // frames, two bytes each
    std::atomic<std::uint64_t> played_{0};
};

}  // namespace quintora::testing
