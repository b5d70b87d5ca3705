#include "driver/console_key.h"

#include <algorithm>
#include <array>

namespace quintora {

namespace {

// Virtual-key codes of the keys that the console reports with an extended key
// code and no character: F1..F12, Home, Up, Page Up, Left, the keypad's centre
// (Clear), Right, End, Down, Page Down, Insert, Delete.
constexpr std::uint16_t keyF1 = 0x70;
constexpr std::uint16_t keyF12 = 0x7B;
constexpr std::array<std::uint16_t, 11> editingKeys = {
    0x24,  // Home
    0x26,  // Up
    0x21,  // Page Up
    0x25,  // Left
    0x0C,  // Clear (keypad 5 with Num Lock off)
    0x27,  // Right
    0x23,  // End
    0x28,  // Down
    0x22,  // Page Down
    0x2D,  // Insert
    0x2E,  // Delete
};

}  // namespace

bool countsAsKeyPress(const ConsoleEvent& event) {
    if (!event.isKey || !event.keyDown) {
        return false;
    }
    if (event.character != 0) {
        return true;
    }
    if (event.virtualKey >= keyF1 && event.virtualKey <= keyF12) {
        return true;
    }
    return std::find(editingKeys.begin(), editingKeys.end(), event.virtualKey) != editingKeys.end();
}

bool keyPressWaiting(ConsoleInputQueue& queue) {
    while (const std::optional<ConsoleEvent> event = queue.peek()) {
        if (countsAsKeyPress(*event)) {
            return true;
        }
        queue.take();
    }
    return false;
}

void takeWaitingKeyPress(ConsoleInputQueue& queue) {
    if (keyPressWaiting(queue)) {
        queue.take();
    }
}

}  // namespace quintora
