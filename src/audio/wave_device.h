#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "score/sound_format.h"

namespace quintora {

class Keyboard;

// Header flag bits that the device sets on its own.
inline constexpr std::uint32_t headerDone = 0x1;      // the device is finished with the block
inline constexpr std::uint32_t headerPrepared = 0x2;  // prepared, not yet unprepared

// One queued block as the device sees it. `flags` is written by the device
// (possibly from its own thread) and read afresh by the block logic on every
// pass of its waits.
struct WaveHeader {
    std::uint8_t* data = nullptr;
    std::uint32_t bufferLength = 0;  // bytes to play
    std::uint32_t bytesRecorded = 0;
    std::uintptr_t user = 0;
    std::atomic<std::uint32_t> flags{0};
    std::uint32_t loops = 0;
};

// The device format: PCM, 2 channels, 11025 frames/s, 22050 bytes/s, block
// align 2, 8 bits per sample (unsigned, low byte of a word is the left channel).
struct WaveFormat {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = channelCount;
    std::uint32_t samplesPerSecond = sampleRate;
    std::uint32_t bytesPerSecond = sampleRate * channelCount * quintora::bitsPerSample / 8;
    std::uint16_t blockAlign = channelCount * quintora::bitsPerSample / 8;
    std::uint16_t bitsPerSample = quintora::bitsPerSample;
};

// Opaque handle of a block of memory that the device can read.
struct DeviceMemory;

// What the block logic needs of a wave output device. Every operation that can
// fail returns false on failure; a device never throws from these calls
// except std::bad_alloc. One backend per file.
class WaveDevice {
public:
    virtual ~WaveDevice() = default;

    virtual bool open(const WaveFormat& format) = 0;
    // Marks the header prepared.
    virtual bool prepare(WaveHeader& header) = 0;
    // Queues the block and returns at once; the device plays blocks in queue
    // order and sets headerDone when it no longer needs the memory.
    virtual bool write(WaveHeader& header) = 0;
    // Clears headerPrepared of a finished block.
    virtual bool unprepare(WaveHeader& header) = 0;
    // Plays out what is queued, then closes.
    virtual void close() = 0;

    // Drops whatever is still queued at once, without playing it out: the
    // block logic was left without its closing call (a key abort or a
    // failure). Afterwards the device touches no block memory.
    virtual void abandon() {}

    // Why the last refused operation was refused, for a person; empty when
    // the device has nothing to add.
    virtual std::string lastError() const { return {}; }

    // What the device can tell of the sound so far; 0 where it cannot.
    // Safe to ask from any thread.
    virtual std::uint64_t framesPlayed() const { return 0; }

    // Times the sound broke off because the device ran dry, and recovered.
    virtual std::uint64_t underruns() const { return 0; }

    // Whether the device failed for good after opening (lastError() says why):
    // a song can end with no refused call and still not have been played out.
    virtual bool failed() const { return false; }

    // Device-readable memory. allocate and lock return nullptr when refused.
    virtual DeviceMemory* allocate(std::size_t bytes);
    virtual void* lock(DeviceMemory* memory);
    virtual void unlock(DeviceMemory* memory);
    virtual void release(DeviceMemory* memory);

    // Stands in for giving up the time slice while the block logic waits:
    // returns when a header may have changed or a key may be waiting (a
    // backend may block in the kernel until then, with a short timeout).
    virtual void idle(Keyboard& keyboard) = 0;
};

}  // namespace quintora
