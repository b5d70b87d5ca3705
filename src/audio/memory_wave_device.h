#pragma once

#include <cstdint>
#include <vector>

#include "audio/wave_device.h"

namespace quintora {

// An output into memory, on the caller's thread: every block is taken at
// once and its words kept in order (or, with `keepWords` false, only
// counted). The browser engine plays what it keeps; needs no thread.
class MemoryWaveDevice final : public WaveDevice {
public:
    // With `reserveWords`, the room for that many kept words is taken at once
    // (a vector that grows needs its old and new room together); throws
    // std::bad_alloc when it cannot be had.
    explicit MemoryWaveDevice(bool keepWords = true, std::uint64_t reserveWords = 0);

    Status open(const WaveFormat& format) override;
    Status write(DeviceBlock& block) override;

    Status wait(Keyboard&) override { return {}; }

    Status drain() override { return {}; }

    void drop() override {}

    std::uint64_t framesPlayed() const override { return wordsTaken_; }

    const std::vector<std::uint16_t>& words() const { return words_; }

private:
    bool keepWords_;
    std::uint64_t wordsTaken_ = 0;
    std::vector<std::uint16_t> words_;
};

}  // namespace quintora
