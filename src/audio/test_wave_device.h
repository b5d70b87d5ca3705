#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

#include "audio/keyboard.h"
#include "audio/wave_device.h"

namespace quintora {

// The operations of a device, as TestWaveDevice records and refuses them.
enum class DeviceOp : std::uint8_t {
    Open,
    Prepare,
    Write,
    Unprepare,
    Close,
    Abandon,
    Allocate,
    Lock,
    Unlock,
    Release,
    Idle,
};

inline constexpr std::size_t deviceOpCount = 11;

const char* deviceOpName(DeviceOp op);

// One call as the device saw it. `data` is the header's block (Prepare, Write,
// Unprepare) or the locked address (Lock); `bytes` the header's length
// (Prepare, Write) or the size asked for (Allocate).
struct DeviceCall {
    DeviceOp op;
    const void* data = nullptr;
    std::uint32_t bytes = 0;

    bool operator==(const DeviceCall&) const = default;
};

// When a queued block is finished with.
enum class DonePolicy : std::uint8_t {
    AtWrite,  // done before write returns, as a file would take it
    InIdle,   // the oldest queued block is done after `idlesPerBlock` idle calls, as a player
    Manual,   // only finishOldest() marks blocks done (a test drives it, e.g. from onIdle)
};

struct TestDeviceOptions {
    DonePolicy done = DonePolicy::AtWrite;
    int idlesPerBlock = 1;
    // Per DeviceOp, the call (counted from 1) that is refused; 0 refuses none.
    std::array<int, deviceOpCount> refuseCall{};
    // A write that would take the words queued past this is refused: a cap for
    // scores that last for years.
    std::uint64_t wordLimit = std::numeric_limits<std::uint64_t>::max();
    // Keep every call (tests) or only the counts (a fuzzer's long runs).
    bool recordCalls = true;
    // Keep a copy of every word played, in order.
    bool keepWords = true;
    // Room for this many kept words from the start, when the length of the
    // sound is known: a vector that grows needs its old and new room at once.
    std::uint64_t reserveWords = 0;
};

// A device without hardware for tests and fuzzers: records every call in order,
// keeps the played words, finishes blocks by a policy and refuses on demand.
class TestWaveDevice final : public WaveDevice {
public:
    // Throws std::bad_alloc when the room for `reserveWords` cannot be had.
    explicit TestWaveDevice(TestDeviceOptions options = {});

    bool open(const WaveFormat& format) override;
    bool prepare(WaveHeader& header) override;
    bool write(WaveHeader& header) override;
    bool unprepare(WaveHeader& header) override;
    void close() override;
    void abandon() override;
    DeviceMemory* allocate(std::size_t bytes) override;
    void* lock(DeviceMemory* memory) override;
    void unlock(DeviceMemory* memory) override;
    void release(DeviceMemory* memory) override;
    void idle(Keyboard& keyboard) override;
    std::string lastError() const override;

    // Marks the oldest queued block done; false when none is queued.
    bool finishOldest();
    // Called inside every idle(), after the policy has had its turn.
    std::function<void(TestWaveDevice&)> onIdle;

    const std::vector<DeviceCall>& calls() const { return calls_; }

    int count(DeviceOp op) const { return counts_[static_cast<std::size_t>(op)]; }

    // The calls without the idle ones, which depend on timing.
    std::vector<DeviceCall> callsWithoutIdle() const;

    const std::vector<std::uint16_t>& words() const { return words_; }

    std::uint64_t wordsQueued() const { return wordsQueued_; }

    std::size_t queued() const { return queue_.size(); }

    const WaveFormat& format() const { return format_; }

    // Memory blocks handed out and not yet released.
    int liveMemory() const { return liveMemory_; }

private:
    // Counts and records the call; false when the options refuse it.
    bool enter(DeviceOp op, const void* data = nullptr, std::uint32_t bytes = 0);

    TestDeviceOptions options_;
    std::array<int, deviceOpCount> counts_{};
    std::vector<DeviceCall> calls_;
    std::vector<std::uint16_t> words_;
    std::deque<WaveHeader*> queue_;
    int idlesSinceFinish_ = 0;
    std::uint64_t wordsQueued_ = 0;
    WaveFormat format_{};
    int liveMemory_ = 0;
    DeviceOp refused_ = DeviceOp::Open;
    bool anyRefused_ = false;
};

// A keyboard on which one key is waiting from the `keyAtPoll`-th poll on
// (counted from 1; 0: never), until it is read.
class TestKeyboard final : public Keyboard {
public:
    explicit TestKeyboard(int keyAtPoll = 0) : keyAtPoll_(keyAtPoll) {}

    bool keyWaiting() override;
    void readKey() override;

    int polls() const { return polls_; }

    int keysRead() const { return keysRead_; }

private:
    int keyAtPoll_;
    int polls_ = 0;
    int keysRead_ = 0;
};

}  // namespace quintora
