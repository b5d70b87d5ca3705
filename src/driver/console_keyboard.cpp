#include "driver/console_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

namespace quintora {

namespace {

constexpr std::uint8_t escape = 0x1B;

// One byte of the press, waiting up to `milliseconds` for it to arrive.
std::optional<std::uint8_t> nextByte(int descriptor, int milliseconds) {
    pollfd waiting{descriptor, POLLIN, 0};
    if (milliseconds > 0 && ::poll(&waiting, 1, milliseconds) <= 0) {
        return std::nullopt;
    }
    std::uint8_t byte = 0;
    if (::read(descriptor, &byte, 1) != 1) {
        return std::nullopt;
    }
    return byte;
}

// Continuation bytes that follow a UTF-8 lead byte.
int continuationBytes(std::uint8_t lead) {
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 3;
    }
    if (lead >= 0xE0) {
        return lead <= 0xEF ? 2 : 0;
    }
    return lead >= 0xC2 ? 1 : 0;
}

}  // namespace

std::size_t takeKeyPress(int descriptor, int followMilliseconds) {
    std::size_t taken = 0;
    auto follow = [&]() -> std::optional<std::uint8_t> {
        auto byte = nextByte(descriptor, followMilliseconds);
        taken += byte.has_value() ? 1 : 0;
        return byte;
    };
    auto first = nextByte(descriptor, 0);
    if (!first) {
        return 0;
    }
    taken = 1;
    std::uint8_t byte = *first;
    if (byte == escape) {
        auto second = follow();
        if (!second) {
            return taken;  // the Escape key itself
        }
        byte = *second;
        if (byte == '[' || byte == 'O') {
            // CSI or SS3: parameter and intermediate bytes (0x20..0x3F), then
            // one final byte. The Linux console sends F1..F5 as ESC [ [ A..E.
            auto next = follow();
            if (next && byte == '[' && *next == '[') {
                follow();
                return taken;
            }
            while (next && *next >= 0x20 && *next <= 0x3F) {
                next = follow();
            }
            return taken;
        }
        // ESC and a character: Alt with a key. Its character may be UTF-8.
    }
    for (int more = continuationBytes(byte); more > 0; --more) {
        if (!follow()) {
            break;
        }
    }
    return taken;
}

bool ConsoleKeyboard::keyWaiting() {
    // Key mode may be due again: each look is a chance to set it.
    terminal_.keepKeyMode();
    const int descriptor = keyDescriptor();
    if (descriptor < 0) {
        return false;
    }
    pollfd waiting{descriptor, POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0) {
        return false;
    }
    if ((waiting.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        // The terminal is gone (nohup and a closed window): it would report
        // itself ready for ever, so it is not looked at again.
        hungUp_ = true;
        return false;
    }
    return (waiting.revents & POLLIN) != 0;
}

void ConsoleKeyboard::readKey() {
    const int descriptor = keyDescriptor();
    if (descriptor >= 0) {
        takeKeyPress(descriptor);
    }
}

std::intptr_t ConsoleKeyboard::nativeHandle() const {
    return keyDescriptor();
}

int ConsoleKeyboard::keyDescriptor() const {
    // Reading from the background would stop the process (SIGTTIN), and the
    // keys there belong to the foreground job.
    if (hungUp_ || !terminal_.inForeground()) {
        return -1;
    }
    return terminal_.descriptor();
}

}  // namespace quintora
