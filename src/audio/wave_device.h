#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/result.h"
#include "score/sound_format.h"

namespace quintora {

class Keyboard;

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

// One block handed to a device: its bytes, and the mark the device sets
// (possibly from a thread of its own) once it no longer needs them. The
// block logic reads `done` afresh on every pass of its waits.
struct DeviceBlock {
    std::span<const std::uint8_t> bytes;
    std::atomic<bool> done{true};
};

// What the block logic needs of a sound output. A failure comes back as an
// Error (its kind and a line for a person); a device never throws but
// std::bad_alloc. Streaming outputs implement StreamBackend instead and are
// wrapped by StreamingWaveDevice; a device of its own is for an output whose
// system interface is itself a queue of blocks (the Windows wave output).
class WaveDevice {
public:
    virtual ~WaveDevice() = default;

    virtual Status open(const WaveFormat& format) = 0;
    // Queues the block (whose `done` the caller has cleared) and returns at
    // once; blocks are played in queue order, and each is marked done when
    // the device is finished with its bytes.
    virtual Status write(DeviceBlock& block) = 0;
    // Stands in for giving up the time slice while the block logic waits:
    // returns when a block may have been marked done or a key may be waiting
    // on `keyboard` (a device may block until then, with a short timeout).
    // An error: the output stopped answering for good.
    virtual Status wait(Keyboard& keyboard) = 0;
    // Plays out what is queued (the block logic has seen every block done),
    // then lets go of the output. An error: the sound was not played out, or
    // a file not finished.
    virtual Status drain() = 0;
    // Stops at once, throws away what is queued and lets go of the output,
    // within a bounded time: the block logic was left without its closing
    // call (a key abort or a failure). Afterwards the device touches no block
    // memory. Harmless after drain() or a drop() before it.
    virtual void drop() = 0;

    // What the device can tell of the sound so far; 0 where it cannot.
    // Safe to ask from any thread.
    virtual std::uint64_t framesPlayed() const { return 0; }

    // Times the sound broke off because the device ran dry, and recovered.
    virtual std::uint64_t underruns() const { return 0; }
};

}  // namespace quintora
