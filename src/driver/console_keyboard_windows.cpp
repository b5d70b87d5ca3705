#include "driver/console_keyboard_windows.h"

#include <windows.h>

#include "driver/console_key.h"

namespace quintora {

namespace {

// The console input buffer, one record at a time.
class ConsoleInputBuffer final : public ConsoleInputQueue {
public:
    explicit ConsoleInputBuffer(HANDLE input) : input_(input) {}

    std::optional<ConsoleEvent> peek() override {
        INPUT_RECORD record{};
        DWORD count = 0;
        if (!PeekConsoleInputW(input_, &record, 1, &count) || count == 0) {
            return std::nullopt;
        }
        ConsoleEvent event;
        if (record.EventType == KEY_EVENT) {
            const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
            event.isKey = true;
            event.keyDown = key.bKeyDown != 0;
            event.virtualKey = key.wVirtualKeyCode;
            event.character = key.uChar.UnicodeChar;
        }
        return event;
    }

    void take() override {
        INPUT_RECORD record{};
        DWORD count = 0;
        ReadConsoleInputW(input_, &record, 1, &count);
    }

private:
    HANDLE input_;
};

}  // namespace

bool WindowsConsoleKeyboard::keyWaiting() {
    if (!hasConsole()) {
        return false;
    }
    ConsoleInputBuffer buffer(reinterpret_cast<HANDLE>(console_.input()));
    return keyPressWaiting(buffer);
}

void WindowsConsoleKeyboard::readKey() {
    if (!hasConsole()) {
        return;
    }
    ConsoleInputBuffer buffer(reinterpret_cast<HANDLE>(console_.input()));
    takeWaitingKeyPress(buffer);
}

}  // namespace quintora
