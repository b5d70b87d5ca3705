#include "audio/wave_output.h"

#include <cassert>
#include <new>
#include <string>

namespace quintora {

namespace {

constexpr std::size_t blockBytes = 2 * static_cast<std::size_t>(blockWords);

// The device's own reason when it gives one, else what was refused.
[[noreturn]] void refuse(const WaveDevice& device, OutputFailureKind kind, const char* what) {
    std::string reason = device.lastError();
    throw OutputFailure{kind, reason.empty() ? std::string(what) : reason};
}

}  // namespace

WaveOutput::~WaveOutput() {
    if (open_ && !closed_) {
        device_.abandon();
        releaseSlots(false);
    }
}

std::uint16_t* WaveOutput::submitBlock(std::uint16_t* buffer, std::int32_t count) {
    assert(!closed_ && !keyAborted_ && count <= blockWords);
    if (!open_) {
        open();
        return reinterpret_cast<std::uint16_t*>(slots_[0].data);
    }
    if (count < 0) {
        return close();
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer);
    for (Slot& slot : slots_) {
        if (slot.data != bytes) {
            continue;
        }
        if (count == 0) {
            // Given back unplayed: free again, nothing goes to the device.
            slot.header->flags.fetch_or(headerDone);
        } else {
            slot.header->bufferLength = 2 * static_cast<std::uint32_t>(count);
            slot.header->flags.store(0);
            if (!device_.prepare(*slot.header)) {
                refuse(device_, OutputFailureKind::DeviceRefused,
                       "the audio device refused to prepare a block");
            }
            if (!device_.write(*slot.header)) {
                refuse(device_, OutputFailureKind::DeviceRefused,
                       "the audio device refused to queue a block");
            }
        }
    }
    // Wait for a free slot. Slot 1 is looked at first inside the loop, so a
    // block queued from slot 0 comes back at once as slot 1's.
    if (!isFree(slots_[0])) {
        for (;;) {
            if (isFree(slots_[1])) {
                break;
            }
            if (keyboard_.keyWaiting()) {
                return abortOnKey();
            }
            device_.idle(keyboard_);
            if (isFree(slots_[0])) {
                break;
            }
        }
    }
    // Slot 0 is preferred whenever both are free. A played block stays
    // prepared until it is handed out again (or closing).
    Slot& slot = isFree(slots_[0]) ? slots_[0] : slots_[1];
    if ((slot.header->flags.load() & headerPrepared) != 0 && !device_.unprepare(*slot.header)) {
        refuse(device_, OutputFailureKind::DeviceRefused,
               "the audio device refused to unprepare a block");
    }
    return reinterpret_cast<std::uint16_t*>(slot.data);
}

void WaveOutput::open() {
    if (!device_.open(WaveFormat{})) {
        refuse(device_, OutputFailureKind::DeviceRefused, "the audio device refused to open");
    }
    open_ = true;
    for (Slot& slot : slots_) {
        allocateSlot(slot);
    }
}

void WaveOutput::allocateSlot(Slot& slot) {
    // Each step is kept as soon as it succeeds, so that a refusal halfway
    // leaves only what the destructor can free.
    auto take = [this](DeviceMemory*& memory) -> void* {
        memory = device_.allocate(blockBytes);
        if (memory == nullptr) {
            refuse(device_, OutputFailureKind::OutOfMemory, "out of memory for the sound blocks");
        }
        void* address = device_.lock(memory);
        if (address == nullptr) {
            refuse(device_, OutputFailureKind::OutOfMemory,
                   "the sound block memory cannot be locked");
        }
        return address;
    };
    slot.data = static_cast<std::uint8_t*>(take(slot.dataMemory));
    // The header has a block of its own, of the same size; only its start is used.
    slot.header = new (take(slot.headerMemory)) WaveHeader{};
    slot.header->data = slot.data;
    slot.header->bytesRecorded = 0;
    slot.header->user = 0;
    slot.header->flags.store(headerDone);  // free: never queued
    slot.header->loops = 0;
}

bool WaveOutput::isFree(const Slot& slot) const {
    return (slot.header->flags.load() & headerDone) != 0;
}

std::uint16_t* WaveOutput::abortOnKey() {
    keyboard_.readKey();
    keyAborted_ = true;
    return nullptr;
}

std::uint16_t* WaveOutput::close() {
    // Drain: until both blocks have played. Yielding to the device here does
    // not change what is looked at or in which order.
    while (!(isFree(slots_[0]) && isFree(slots_[1]))) {
        if (keyboard_.keyWaiting()) {
            return abortOnKey();
        }
        device_.idle(keyboard_);
    }
    closed_ = true;
    releaseSlots(true);
    device_.close();
    return nullptr;
}

void WaveOutput::releaseSlots(bool unprepare) {
    for (Slot& slot : slots_) {
        if (slot.header != nullptr) {
            if (unprepare && (slot.header->flags.load() & headerPrepared) != 0) {
                device_.unprepare(*slot.header);  // closing goes on whatever it says
            }
            slot.header->~WaveHeader();
            slot.header = nullptr;
        }
        for (DeviceMemory** memory : {&slot.dataMemory, &slot.headerMemory}) {
            if (*memory != nullptr) {
                device_.unlock(*memory);
                device_.release(*memory);
                *memory = nullptr;
            }
        }
        slot.data = nullptr;
    }
}

}  // namespace quintora
