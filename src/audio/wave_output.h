#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "audio/keyboard.h"
#include "audio/wave_device.h"

namespace quintora {

inline constexpr std::int32_t blockWords = 32768;  // stereo words per block, 65,536 bytes

// Why the block output gave up. The program turns it into its exit status:
// a refused device and a device that ran out of memory end differently.
enum class OutputFailureKind : std::uint8_t {
    DeviceRefused,  // open, prepare, queue or unprepare refused; a file not written
    OutOfMemory,    // the blocks could not be had
};

struct OutputFailure {
    OutputFailureKind kind;
    std::string detail;  // for a person, one line; may be empty
};

// The two-slot block logic in front of a wave output device.
class WaveOutput {
public:
    WaveOutput(WaveDevice& device, Keyboard& keyboard) : device_(device), keyboard_(keyboard) {}

    // Left without its closing call (a failure or a key abort), it has the
    // device drop what is queued and frees the blocks; nothing else is done.
    ~WaveOutput();

    WaveOutput(const WaveOutput&) = delete;
    WaveOutput& operator=(const WaveOutput&) = delete;

    // First call (not yet open): opens the device, returns slot 0's block.
    // count 1..32768: queues `buffer` with that many words, returns a free block.
    // count 0: gives `buffer` back unplayed, returns a free block.
    // count < 0: waits for both slots, releases everything, closes; returns nullptr.
    // Returns nullptr when a key was pressed during a wait (keyAborted() then
    // tells): the caller stops at once. Throws OutputFailure (open, prepare,
    // write, unprepare refused; the blocks not to be had).
    std::uint16_t* submitBlock(std::uint16_t* buffer, std::int32_t count);

    bool keyAborted() const { return keyAborted_; }

private:
    struct Slot {
        DeviceMemory* dataMemory = nullptr;
        std::uint8_t* data = nullptr;
        DeviceMemory* headerMemory = nullptr;
        WaveHeader* header = nullptr;
    };

    void open();
    void allocateSlot(Slot& slot);
    // Whether the device is finished with the slot's block (or never had it);
    // reads the flags afresh on every call.
    bool isFree(const Slot& slot) const;
    // Takes the pending key press and remembers the abort.
    std::uint16_t* abortOnKey();
    std::uint16_t* close();
    // Frees the blocks; `unprepare` first undoes the preparation of played ones.
    void releaseSlots(bool unprepare);

    WaveDevice& device_;
    Keyboard& keyboard_;
    bool open_ = false;
    bool closed_ = false;
    bool keyAborted_ = false;
    std::array<Slot, 2> slots_{};
};

}  // namespace quintora
