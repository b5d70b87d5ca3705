#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "audio/keyboard.h"
#include "audio/result.h"
#include "audio/wave_device.h"

namespace quintora {

inline constexpr std::int32_t blockWords = 32768;  // stereo words per block, 65,536 bytes

// The two-slot block logic in front of a wave output device.
class WaveOutput {
public:
    WaveOutput(WaveDevice& device, Keyboard& keyboard) : device_(device), keyboard_(keyboard) {}

    // Left without its closing call (a failure or a key abort), it has the
    // device drop what is queued; nothing else is done.
    ~WaveOutput();

    WaveOutput(const WaveOutput&) = delete;
    WaveOutput& operator=(const WaveOutput&) = delete;

    // First call (not yet open): opens the device, returns slot 0's block.
    // count 1..32768: queues `buffer` with that many words, returns a free block.
    // count 0: gives `buffer` back unplayed, returns a free block.
    // count < 0: waits for both slots, has the device play out and let go;
    // returns nullptr.
    // Returns nullptr when a key was pressed during a wait (keyAborted() then
    // tells): the caller stops at once. An error: the device refused (open,
    // queue, its wait or its drain; kind Device) or the blocks could not be
    // had (kind Memory). After an error the caller calls nothing more.
    Result<std::uint16_t*> submitBlock(std::uint16_t* buffer, std::int32_t count);

    bool keyAborted() const { return keyAborted_; }

private:
    struct Slot {
        std::unique_ptr<std::uint16_t[]> words;
        DeviceBlock block;
    };

    Status open();

    // Whether the device is finished with the slot's block (or never had it);
    // reads the mark afresh on every call.
    static bool isFree(const Slot& slot) { return slot.block.done.load(); }

    // Takes the pending key press and remembers the abort.
    std::uint16_t* abortOnKey();
    Result<std::uint16_t*> close();

    WaveDevice& device_;
    Keyboard& keyboard_;
    bool open_ = false;
    bool closed_ = false;
    bool keyAborted_ = false;
    std::array<Slot, 2> slots_{};
};

}  // namespace quintora
