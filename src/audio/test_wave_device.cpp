#include "audio/test_wave_device.h"

#include <new>
#include <string>

namespace quintora {

const char* deviceOpName(DeviceOp op) {
    static constexpr std::array<const char*, deviceOpCount> names{
        "open",     "prepare", "write",  "unprepare", "close", "abandon",
        "allocate", "lock",    "unlock", "release",   "idle"};
    return names[static_cast<std::size_t>(op)];
}

TestWaveDevice::TestWaveDevice(TestDeviceOptions options) : options_(options) {
    if (options_.keepWords && options_.reserveWords > 0) {
        // Past what a vector may hold is out of memory too, not a length error.
        if (options_.reserveWords > words_.max_size()) {
            throw std::bad_alloc();
        }
        words_.reserve(static_cast<std::size_t>(options_.reserveWords));
    }
}

bool TestWaveDevice::enter(DeviceOp op, const void* data, std::uint32_t bytes) {
    const auto index = static_cast<std::size_t>(op);
    ++counts_[index];
    if (options_.recordCalls) {
        calls_.push_back(DeviceCall{op, data, bytes});
    }
    if (options_.refuseCall[index] == counts_[index]) {
        refused_ = op;
        anyRefused_ = true;
        return false;
    }
    return true;
}

bool TestWaveDevice::open(const WaveFormat& format) {
    format_ = format;
    return enter(DeviceOp::Open);
}

bool TestWaveDevice::prepare(WaveHeader& header) {
    if (!enter(DeviceOp::Prepare, header.data, header.bufferLength)) {
        return false;
    }
    header.flags.fetch_or(headerPrepared);
    return true;
}

bool TestWaveDevice::write(WaveHeader& header) {
    if (!enter(DeviceOp::Write, header.data, header.bufferLength)) {
        return false;
    }
    const std::uint64_t words = header.bufferLength / 2;
    if (words > options_.wordLimit - wordsQueued_) {
        refused_ = DeviceOp::Write;
        anyRefused_ = true;
        return false;
    }
    wordsQueued_ += words;
    if (options_.keepWords) {
        // Little-endian words: the low byte (left channel) comes first.
        for (std::uint32_t i = 0; i + 1 < header.bufferLength; i += 2) {
            words_.push_back(static_cast<std::uint16_t>(header.data[i] | header.data[i + 1] << 8));
        }
    }
    if (options_.done == DonePolicy::AtWrite) {
        header.flags.fetch_or(headerDone);
    } else {
        if (queue_.empty()) {
            idlesSinceFinish_ = 0;  // the block starts playing now
        }
        queue_.push_back(&header);
    }
    return true;
}

bool TestWaveDevice::unprepare(WaveHeader& header) {
    if (!enter(DeviceOp::Unprepare, header.data, header.bufferLength)) {
        return false;
    }
    header.flags.fetch_and(~headerPrepared);
    return true;
}

void TestWaveDevice::close() {
    enter(DeviceOp::Close);
    while (finishOldest()) {
    }
}

void TestWaveDevice::abandon() {
    enter(DeviceOp::Abandon);
    queue_.clear();
}

DeviceMemory* TestWaveDevice::allocate(std::size_t bytes) {
    if (!enter(DeviceOp::Allocate, nullptr, static_cast<std::uint32_t>(bytes))) {
        return nullptr;
    }
    DeviceMemory* memory = WaveDevice::allocate(bytes);
    if (memory != nullptr) {
        ++liveMemory_;
    }
    return memory;
}

void* TestWaveDevice::lock(DeviceMemory* memory) {
    void* address = WaveDevice::lock(memory);
    if (!enter(DeviceOp::Lock, address)) {
        return nullptr;
    }
    return address;
}

void TestWaveDevice::unlock(DeviceMemory* memory) {
    enter(DeviceOp::Unlock);
    WaveDevice::unlock(memory);
}

void TestWaveDevice::release(DeviceMemory* memory) {
    enter(DeviceOp::Release);
    if (memory != nullptr) {
        --liveMemory_;
    }
    WaveDevice::release(memory);
}

void TestWaveDevice::idle(Keyboard&) {
    enter(DeviceOp::Idle);
    if (options_.done == DonePolicy::InIdle && !queue_.empty() &&
        ++idlesSinceFinish_ >= options_.idlesPerBlock) {
        finishOldest();
    }
    if (onIdle) {
        onIdle(*this);
    }
}

std::string TestWaveDevice::lastError() const {
    if (!anyRefused_) {
        return {};
    }
    return std::string("test device refused ") + deviceOpName(refused_);
}

bool TestWaveDevice::finishOldest() {
    if (queue_.empty()) {
        return false;
    }
    queue_.front()->flags.fetch_or(headerDone);
    queue_.pop_front();
    idlesSinceFinish_ = 0;
    return true;
}

std::vector<DeviceCall> TestWaveDevice::callsWithoutIdle() const {
    std::vector<DeviceCall> result;
    for (const DeviceCall& call : calls_) {
        if (call.op != DeviceOp::Idle) {
            result.push_back(call);
        }
    }
    return result;
}

bool TestKeyboard::keyWaiting() {
    ++polls_;
    return keyAtPoll_ != 0 && polls_ >= keyAtPoll_ && keysRead_ == 0;
}

void TestKeyboard::readKey() {
    ++keysRead_;
}

}  // namespace quintora
