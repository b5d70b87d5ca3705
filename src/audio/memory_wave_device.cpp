#include "audio/memory_wave_device.h"

#include <new>

namespace quintora {

MemoryWaveDevice::MemoryWaveDevice(bool keepWords, std::uint64_t reserveWords)
    : keepWords_(keepWords) {
    if (keepWords_ && reserveWords > 0) {
        // Past what a vector may hold is out of memory too, not a length error.
        if (reserveWords > words_.max_size()) {
            throw std::bad_alloc();
        }
        words_.reserve(static_cast<std::size_t>(reserveWords));
    }
}

Status MemoryWaveDevice::open(const WaveFormat&) {
    return {};
}

Status MemoryWaveDevice::write(DeviceBlock& block) {
    const std::span<const std::uint8_t> bytes = block.bytes;
    if (keepWords_) {
        // Little-endian words: the low byte (left channel) comes first.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            words_.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
        }
    }
    wordsTaken_ += bytes.size() / 2;
    block.done.store(true);
    return {};
}

}  // namespace quintora
