#include "support/test_wave_device.h"

#include <string>

namespace quintora {

const char* deviceOpName(DeviceOp op) {
    static constexpr std::array<const char*, deviceOpCount> names{"open", "write", "wait", "drain",
                                                                  "drop"};
    return names[static_cast<std::size_t>(op)];
}

Status TestWaveDevice::enter(DeviceOp op, const void* data, std::uint32_t bytes) {
    const auto index = static_cast<std::size_t>(op);
    ++counts_[index];
    if (options_.recordCalls) {
        calls_.push_back(DeviceCall{op, data, bytes});
    }
    if (options_.refuseCall[index] == counts_[index]) {
        return Error{options_.refusalKind, std::string("test device refused ") + deviceOpName(op)};
    }
    return {};
}

Status TestWaveDevice::open(const WaveFormat& format) {
    format_ = format;
    return enter(DeviceOp::Open);
}

Status TestWaveDevice::write(DeviceBlock& block) {
    const auto length = static_cast<std::uint32_t>(block.bytes.size());
    if (Status entered = enter(DeviceOp::Write, block.bytes.data(), length); !entered) {
        return entered;
    }
    const std::uint64_t words = length / 2;
    if (words > options_.wordLimit - wordsQueued_) {
        return deviceError("test device refused write past its word limit");
    }
    wordsQueued_ += words;
    if (options_.keepWords) {
        // Little-endian words: the low byte (left channel) comes first.
        for (std::uint32_t i = 0; i + 1 < length; i += 2) {
            words_.push_back(static_cast<std::uint16_t>(block.bytes[i] | block.bytes[i + 1] << 8));
        }
    }
    if (options_.done == DonePolicy::AtWrite) {
        wordsDone_ += words;
        block.done.store(true);
    } else {
        if (queue_.empty()) {
            waitsSinceFinish_ = 0;  // the block starts playing now
        }
        queue_.push_back(&block);
    }
    return {};
}

Status TestWaveDevice::wait(Keyboard&) {
    Status entered = enter(DeviceOp::Wait);
    if (options_.done == DonePolicy::InWait && !queue_.empty() &&
        ++waitsSinceFinish_ >= options_.waitsPerBlock) {
        finishOldest();
    }
    if (onWait) {
        onWait(*this);
    }
    return entered;
}

Status TestWaveDevice::drain() {
    Status entered = enter(DeviceOp::Drain);
    while (finishOldest()) {
    }
    return entered;
}

void TestWaveDevice::drop() {
    [[maybe_unused]] Status entered = enter(DeviceOp::Drop);
    queue_.clear();
}

bool TestWaveDevice::finishOldest() {
    if (queue_.empty()) {
        return false;
    }
    wordsDone_ += queue_.front()->bytes.size() / 2;
    queue_.front()->done.store(true);
    queue_.pop_front();
    waitsSinceFinish_ = 0;
    return true;
}

std::vector<DeviceCall> TestWaveDevice::callsWithoutWait() const {
    std::vector<DeviceCall> result;
    for (const DeviceCall& call : calls_) {
        if (call.op != DeviceOp::Wait) {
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
