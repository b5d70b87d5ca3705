#include "audio/wave_output.h"

#include <cassert>
#include <new>

namespace quintora {

namespace {

constexpr std::size_t blockBytes = 2 * static_cast<std::size_t>(blockWords);

}  // namespace

WaveOutput::~WaveOutput() {
    if (open_ && !closed_) {
        device_.drop();
    }
}

Result<std::uint16_t*> WaveOutput::submitBlock(std::uint16_t* buffer, std::int32_t count) {
    assert(!closed_ && !keyAborted_ && count <= blockWords);
    if (!open_) {
        if (Status opened = open(); !opened) {
            return opened.error();
        }
        return slots_[0].words.get();
    }
    if (count < 0) {
        return close();
    }
    for (Slot& slot : slots_) {
        if (slot.words.get() != buffer) {
            continue;
        }
        if (count == 0) {
            // Given back unplayed: free again, nothing goes to the device.
            slot.block.done.store(true);
        } else {
            slot.block.bytes = {reinterpret_cast<const std::uint8_t*>(buffer),
                                2 * static_cast<std::size_t>(count)};
            slot.block.done.store(false);
            if (Status queued = device_.write(slot.block); !queued) {
                return queued.error();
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
            if (Status waited = device_.wait(keyboard_); !waited) {
                return waited.error();
            }
            if (isFree(slots_[0])) {
                break;
            }
        }
    }
    // Slot 0 is preferred whenever both are free.
    Slot& slot = isFree(slots_[0]) ? slots_[0] : slots_[1];
    return slot.words.get();
}

Status WaveOutput::open() {
    if (Status opened = device_.open(WaveFormat{}); !opened) {
        return opened;
    }
    open_ = true;
    for (Slot& slot : slots_) {
        slot.words.reset(new (std::nothrow) std::uint16_t[blockBytes / 2]);
        if (slot.words == nullptr) {
            return Error{ErrorKind::Memory, "out of memory for the sound blocks"};
        }
        slot.block.done.store(true);  // free: never queued
    }
    return {};
}

std::uint16_t* WaveOutput::abortOnKey() {
    keyboard_.readKey();
    keyAborted_ = true;
    return nullptr;
}

Result<std::uint16_t*> WaveOutput::close() {
    // Drain: until both blocks have played. Yielding to the device here does
    // not change what is looked at or in which order.
    while (!(isFree(slots_[0]) && isFree(slots_[1]))) {
        if (keyboard_.keyWaiting()) {
            return abortOnKey();
        }
        if (Status waited = device_.wait(keyboard_); !waited) {
            return waited.error();
        }
    }
    closed_ = true;
    if (Status drained = device_.drain(); !drained) {
        return drained.error();
    }
    return nullptr;
}

}  // namespace quintora
