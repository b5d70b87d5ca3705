#include "audio/wave_device.h"

#include <new>

namespace quintora {

// The default device memory is plain heap memory: the devices here read their
// blocks in the process, so nothing needs to be fixed in place or shared.
struct DeviceMemory {
    explicit DeviceMemory(std::size_t size) : bytes(new (std::nothrow) std::uint8_t[size]) {}

    ~DeviceMemory() { delete[] bytes; }

    DeviceMemory(const DeviceMemory&) = delete;
    DeviceMemory& operator=(const DeviceMemory&) = delete;

    std::uint8_t* bytes;
};

DeviceMemory* WaveDevice::allocate(std::size_t bytes) {
    auto* memory = new (std::nothrow) DeviceMemory(bytes);
    if (memory != nullptr && memory->bytes == nullptr) {
        delete memory;
        return nullptr;
    }
    return memory;
}

void* WaveDevice::lock(DeviceMemory* memory) {
    return memory != nullptr ? memory->bytes : nullptr;
}

void WaveDevice::unlock(DeviceMemory*) {}

void WaveDevice::release(DeviceMemory* memory) {
    delete memory;
}

}  // namespace quintora
