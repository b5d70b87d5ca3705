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
    Write,
    Wait,
    Drain,
    Drop,
};

inline constexpr std::size_t deviceOpCount = 5;

const char* deviceOpName(DeviceOp op);

// One call as the device saw it. `data` and `bytes` are the block's (Write).
struct DeviceCall {
    DeviceOp op;
    const void* data = nullptr;
    std::uint32_t bytes = 0;

    bool operator==(const DeviceCall&) const = default;
};

// When a queued block is finished with.
enum class DonePolicy : std::uint8_t {
    AtWrite,  // done before write returns, as a file would take it
    InWait,   // the oldest queued block is done after `waitsPerBlock` waits, as a player
    Manual,   // only finishOldest() marks blocks done (a test drives it, e.g. from onWait)
};

struct TestDeviceOptions {
    DonePolicy done = DonePolicy::AtWrite;
    int waitsPerBlock = 1;
    // Per DeviceOp, the call (counted from 1) that is refused; 0 refuses none.
    std::array<int, deviceOpCount> refuseCall{};
    // What a refusal is: a device that refuses, or memory that ran out.
    ErrorKind refusalKind = ErrorKind::Device;
    // A write that would take the words queued past this is refused: a cap for
    // scores that last for years.
    std::uint64_t wordLimit = std::numeric_limits<std::uint64_t>::max();
    // Keep every call (tests) or only the counts (a fuzzer's long runs).
    bool recordCalls = true;
    // Keep a copy of every word played, in order.
    bool keepWords = true;
};

// A device without hardware for tests and fuzzers: records every call in order,
// keeps the played words, finishes blocks by a policy and refuses on demand.
class TestWaveDevice final : public WaveDevice {
public:
    explicit TestWaveDevice(TestDeviceOptions options = {}) : options_(options) {}

    Status open(const WaveFormat& format) override;
    Status write(DeviceBlock& block) override;
    Status wait(Keyboard& keyboard) override;
    Status drain() override;
    void drop() override;

    // The words of the blocks marked done so far.
    std::uint64_t framesPlayed() const override { return wordsDone_; }

    // Marks the oldest queued block done; false when none is queued.
    bool finishOldest();
    // Called inside every wait(), after the policy has had its turn.
    std::function<void(TestWaveDevice&)> onWait;

    const std::vector<DeviceCall>& calls() const { return calls_; }

    int count(DeviceOp op) const { return counts_[static_cast<std::size_t>(op)]; }

    // The calls without the waits, whose number depends on timing.
    std::vector<DeviceCall> callsWithoutWait() const;

    const std::vector<std::uint16_t>& words() const { return words_; }

    std::uint64_t wordsQueued() const { return wordsQueued_; }

    std::size_t queued() const { return queue_.size(); }

    const WaveFormat& format() const { return format_; }

private:
    // Counts and records the call; an error when the options refuse it.
    Status enter(DeviceOp op, const void* data = nullptr, std::uint32_t bytes = 0);

    TestDeviceOptions options_;
    std::array<int, deviceOpCount> counts_{};
    std::vector<DeviceCall> calls_;
    std::vector<std::uint16_t> words_;
    std::deque<DeviceBlock*> queue_;
    int waitsSinceFinish_ = 0;
    std::uint64_t wordsQueued_ = 0;
    std::uint64_t wordsDone_ = 0;
    WaveFormat format_{};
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
